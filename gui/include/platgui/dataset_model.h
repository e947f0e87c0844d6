#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <vector>

class QTableView;

namespace dbx {
class TDataSource;
}

namespace platgui {

// A read-only table over the client data set behind a data source: its rows
// while it is open, none while it is closed, one column per named field.
// Its own meta-object keeps a lookup of the form's models from taking any
// other table model among the form's children (a date picker's calendar).
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DataSetModel(dbx::TDataSource* source, QStringList fields, QObject* parent = nullptr);
    ~DataSetModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Lets go of the data set, which may be destroyed first.
    void detach();

private:
    dbx::TDataSource* source_;
    QStringList fields_;
    int observer_ = -1;
};

// Keeps the view's columns in the given proportions, filling its width.
void fitColumns(QTableView* view, std::vector<int> widths);

} // namespace platgui
