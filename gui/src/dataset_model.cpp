/*
 * A read-only table model shows a client data set, reached through a data source, with one column
 * per named field. The constructor registers an observer that resets the whole model on every
 * notice from the data set. detach removes that observer and empties the model, and the destructor
 * calls it. fitColumns attaches a ColumnFitter, owned by the view, which shares the viewport width
 * among the columns by weight on each resize.
 */
#include "platgui/dataset_model.h"

#include "dbx/datasets.h"
#include "platgui/ansi.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <numeric>

namespace platgui {
namespace {
dbx::TClientDataSet* clientDataSet(const dbx::TDataSource* source)
{
    // Any other kind of data set gives null, so the model shows no rows.
    return source ? dynamic_cast<dbx::TClientDataSet*>(source->DataSet) : nullptr;
}
} // namespace

DataSetModel::DataSetModel(dbx::TDataSource* source, QStringList fields, QObject* parent)
    : QAbstractTableModel(parent), source_(source), fields_(std::move(fields))
{
    if (source_ && source_->DataSet)
        observer_ = source_->DataSet->addObserver([this] {
            beginResetModel();
            endResetModel();
        });
}

DataSetModel::~DataSetModel() { detach(); }

void DataSetModel::detach()
{
    // An observer_ of -1 means none is registered. A second detach only resets the model again.
    if (observer_ >= 0 && source_ && source_->DataSet)
        source_->DataSet->removeObserver(observer_);
    observer_ = -1;
    source_ = nullptr;
    beginResetModel();
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    const auto* ds = clientDataSet(source_);
    // The table is flat, so a valid parent has no rows. Rows are also 0 without a client data set
    // or while it is inactive.
    return parent.isValid() || !ds || !ds->Active() ? 0 : ds->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // The row check rejects indexes left over after the data set shrank. It also ensures ds is
    // non-null below.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto* ds = clientDataSet(source_);
    // The field is looked up by name on every call, and a missing field gives an empty cell.
    const dbx::TField* field = ds->FindField(toAnsi(fields_.at(index.column())));
    if (!field)
        return {};
    return fromAnsi(ds->DisplayText(index.row(), *field));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < fields_.size() ? QVariant(fields_.at(section)) : QVariant();
    return QString(); // the row indicator column carries no numbers
}

namespace {
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView* view, std::vector<int> widths) : QObject(view), view_(view), widths_(std::move(widths))
    {
        view->viewport()->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            fit();
        // Returning false lets the viewport still handle the resize.
        return false;
    }

private:
    void fit()
    {
        const int total = std::accumulate(widths_.begin(), widths_.end(), 0);
        const int room = view_->viewport()->width();
        // All-zero weights or an unsized viewport leave the widths as they are.
        if (total <= 0 || room <= 0)
            return;
        int used = 0;
        for (std::size_t i = 0; i < widths_.size(); ++i) {
            const bool last = i + 1 == widths_.size();
            // The last column takes the remainder, so rounding leaves no gap. Weights 1,1,2 in 401
            // pixels give 100, 100 and 201.
            const int w = last ? room - used : widths_[i] * room / total;
            view_->setColumnWidth(int(i), w);
            used += w;
        }
    }

    QTableView* view_;
    std::vector<int> widths_;
};
} // namespace

void fitColumns(QTableView* view, std::vector<int> widths)
{
    // The fitter is parented to the view and is deleted with it.
    new ColumnFitter(view, std::move(widths));
}

} // namespace platgui
