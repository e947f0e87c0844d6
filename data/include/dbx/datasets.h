#pragma once
// The data sets: SQL data sets that read through a connection, client data
// sets that hold a provider's rows with their persistent fields, and the data
// source that shows a data set to the grids.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbx/component.h"
#include "dbx/packet.h"

namespace dbx {

class TSQLConnection;
class TDataSetProvider;
class Statement;

class TDataSet : public TComponent {
public:
    using TComponent::TComponent;
    void Open();
    void Close();
    bool Active() const { return active_; }

    // Called after every open and close; the data sources listen here.
    using Observer = std::function<void()>;
    int addObserver(Observer o);
    void removeObserver(int id);

protected:
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    void notify();

private:
    bool active_ = false;
    int nextObserver_ = 0;
    std::vector<std::pair<int, Observer>> observers_;
};

// A data set that reads through the connection directly.
class TSQLDataSet : public TDataSet {
public:
    explicit TSQLDataSet(std::string name);
    ~TSQLDataSet() override;
    void setConnection(TSQLConnection* c);
    TSQLConnection* SQLConnection() const { return conn_; }
    int MaxBlobSize = -1;

    // Opens, reads every row, commits, closes: the provider's road.
    DataPacket ReadAll();
    // The text that an open sends.
    virtual std::string CommandSQL() const = 0;
    virtual void SetCommandSQL(const std::string& sql) = 0;

protected:
    void DoOpen() override;
    void DoClose() override; // rolls back what was not read to its end

private:
    friend class TSQLConnection;
    TSQLConnection* conn_ = nullptr;
    std::unique_ptr<Statement> stmt_;
};

class TSQLQuery : public TSQLDataSet {
public:
    using TSQLDataSet::TSQLDataSet;
    std::string SQL;
    std::string CommandSQL() const override { return SQL; }
    void SetCommandSQL(const std::string& sql) override { SQL = sql; }
};

class TSQLTable : public TSQLDataSet {
public:
    using TSQLDataSet::TSQLDataSet;
    std::string TableName;
    bool GetMetadata = true;
    std::string CommandSQL() const override; // " select * from " + quoted name
    void SetCommandSQL(const std::string& sql) override { TableName = sql; }
};

class TClientDataSet;

// A persistent field; a component of its own so that it can be found by name.
class TField : public TComponent {
public:
    TField(std::string fieldName, TFieldType type, int size, bool required, std::string name = {});
    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    bool Required() const { return required_; }
    TClientDataSet* DataSet() const { return owner_; }

    // The value in the data set's current row.
    bool IsNull() const;
    std::int32_t AsInteger() const;
    std::string AsString() const;

private:
    friend class TClientDataSet;
    std::string fieldName_;
    TFieldType type_;
    int size_;
    bool required_;
    TClientDataSet* owner_ = nullptr;
    int column_ = -1; // bound column in the packet
};

class TIntegerField : public TField {
public:
    TIntegerField(std::string fieldName, bool required, std::string name = {})
        : TField(std::move(fieldName), TFieldType::Integer, 0, required, std::move(name)) {}
};

class TStringField : public TField {
public:
    TStringField(std::string fieldName, int size, bool required, std::string name = {})
        : TField(std::move(fieldName), TFieldType::String, size, required, std::move(name)) {}
};

class TClientDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
    std::string ProviderName;
    std::string CommandText;
    int PacketRecords = -1;
    void setProvider(TDataSetProvider* p) { provider_ = p; }

    // Persistent fields, in order; the data set owns them.
    TField* addField(std::unique_ptr<TField> f);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int i) const { return fields_.at(i).get(); }
    TField* FindField(const std::string& name) const;
    TField* FieldByName(const std::string& name) const; // raises when missing

    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return static_cast<int>(packet_.rowCount()); }
    int RecNo() const { return cur_; }
    void First() { cur_ = 0; }
    void Next() { if (cur_ < RecordCount()) ++cur_; }
    bool Eof() const { return cur_ >= RecordCount(); }

    // Grid access without moving the cursor.
    Value CellValue(int row, const TField& f) const;
    std::string DisplayText(int row, const TField& f) const;
    // Memory that the rows take.
    std::size_t HeldBytes() const { return packet_.heldBytes(); }

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    friend class TField;
    TDataSetProvider* provider_ = nullptr;
    std::vector<std::unique_ptr<TField>> fields_;
    DataPacket packet_;
    int cur_ = 0;
};

class TDataSource : public TComponent {
public:
    using TComponent::TComponent;
    TDataSet* DataSet = nullptr;
};

} // namespace dbx
