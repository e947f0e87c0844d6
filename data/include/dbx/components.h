#pragma once
// The window's non-visual components: one connection and the read-only chains
// query/table -> provider -> client data set -> data source.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "plat/exception.h"

namespace dbx {

// Raised by the connection, the providers and the data sets.
class EDatabaseError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

class TComponent {
public:
    explicit TComponent(std::string name) : name_(std::move(name)) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const std::string& Name() const { return name_; }

protected:
    void setName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

class TSQLDataSet;

class TSQLConnection : public TComponent {
public:
    explicit TSQLConnection(std::string name);
    ~TSQLConnection() override; // closes

    std::string ConnectionName;
    std::string DriverName;
    std::string GetDriverFunc;
    std::string LibraryName;
    std::string VendorLib;
    bool LoginPrompt = true;
    bool KeepConnection = true;
    bool LoadParamsOnConnect = false;

    // name=value lines, in stored order.
    std::vector<std::string> Params;

    // First line whose name matches without regard to case is replaced in
    // place by name=value (the name as given); none: appended; an empty value
    // removes the line.
    void SetParam(const std::string& name, const std::string& value);
    // Value of the first line whose name matches without regard to case; "" if none.
    std::string ParamValue(const std::string& name) const;

    void Open();  // nothing when open already
    void Close(); // closes the SQL data sets on it first; nothing when closed
    bool Connected() const;
    void SetConnected(bool on) { on ? Open() : Close(); }

    struct Impl;
    Impl& impl();

private:
    friend class TSQLDataSet;
    void attach(TSQLDataSet* ds);
    void detach(TSQLDataSet* ds);
    std::unique_ptr<Impl> d_;
    std::vector<TSQLDataSet*> dataSets_;
};

enum class TransIsolation { ReadCommitted, RepeatableRead, DirtyRead };

// What an open takes from the parameter list.
struct ConnectOptions {
    std::string database; // trimmed
    std::string userName;
    std::string password; // empty: the client library's own default applies
    std::string roleName; // trimmed
    std::string charSet;  // trimmed; empty: none asked for
    int sqlDialect = 3;
    TransIsolation isolation = TransIsolation::ReadCommitted;
    bool waitOnLocks = false;
    bool commitRetain = false;
    int blobSize = -1;
};
ConnectOptions readConnectOptions(const std::vector<std::string>& params, const std::string& driverName);

enum class TFieldType { Unknown, String, Smallint, Integer, Largeint, Float, FMTBcd, Date, Time, TimeStamp, Blob, Memo };
// The type names the mismatch error uses ("Integer", "String", ...).
const char* FieldTypeName(TFieldType t);

// Integers, floating values and dates (days since 1899-12-30) as numbers;
// text, blobs and exact decimals as text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// A column as the provider describes it.
struct ColumnInfo {
    std::string name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;      // characters, for text
    int scale = 0;     // decimal places, for FMTBcd
    bool multiByte = false; // text held as UTF-8 of several bytes a character
};

// What a provider hands its client data set: every row of one select, held
// column by column so that a row costs little more than its own bytes. Each
// column is kept in chunks of a fixed number of rows: a large result grows
// by whole chunks and is never moved or copied as a whole.
class DataPacket {
public:
    static constexpr int kChunkShift = 12;
    static constexpr std::size_t kChunkRows = std::size_t{1} << kChunkShift;

    std::vector<ColumnInfo> columns;

    void setColumns(std::vector<ColumnInfo> cols);
    std::size_t rowCount() const { return rows_; }
    Value value(int column, std::size_t row) const;
    std::size_t heldBytes() const;

    // Appending, column by column, one row at a time.
    void appendNull(int column);
    void appendInt(int column, std::int64_t v);
    void appendFloat(int column, double v);
    void appendText(int column, const char* p, std::size_t n);
    void endRow() { ++rows_; }
    // Closes the last chunks, as a full chunk is closed.
    void finish();

private:
    struct Chunk {
        std::vector<unsigned char> fixed; // numbers: width bytes a row
        // Text, once the chunk is closed: its bytes, and a row's end offset
        // into them, in 16 bits where the bytes allow it.
        std::unique_ptr<char[]> text;
        std::size_t textSize = 0;
        std::vector<std::uint16_t> shortEnds;
        std::vector<std::uint32_t> ends;
        bool sealed = false;
        std::vector<std::uint64_t> nulls; // one bit a row, made at the first null
    };
    struct Store {
        int width = 0; // 4 or 8 for numbers, 0 for text
        std::size_t count = 0;
        std::vector<Chunk> chunks;
        // The text of the last chunk until it is closed.
        std::string pending;
        std::vector<std::uint32_t> pendingEnds;
    };
    Chunk& slot(Store& s);
    void seal(Store& s);
    std::vector<Store> stores_;
    std::size_t rows_ = 0;
};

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

class Statement;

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

enum class TProviderOption { poAllowCommandText };

class TDataSetProvider : public TComponent {
public:
    using TComponent::TComponent;
    TSQLDataSet* DataSet = nullptr;
    std::set<TProviderOption> Options;
    // Every row of the data set, with the command text when one is given.
    // Errors come back with trailing blanks, control characters and full stops removed.
    DataPacket GetRecords(const std::string& commandText);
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

// The data half of a window's stored layout: creates the components it
// declares, sets their properties, resolves references by name, and owns them.
class DataModule {
public:
    DataModule();
    ~DataModule();
    // Reads the layout text; raises plat::Exception on a malformed layout.
    void load(const std::string& layoutText);
    // Components and persistent fields alike, by component name.
    TComponent* findComponent(const std::string& name) const;
    template <class T> T* find(const std::string& name) const
    {
        auto* c = dynamic_cast<T*>(findComponent(name));
        if (!c)
            throw plat::Exception("Component '" + name + "' missing from the layout or of another kind");
        return c;
    }

private:
    std::vector<std::unique_ptr<TComponent>> components_; // in declaration order
    std::map<std::string, TComponent*> byName_;
};

} // namespace dbx
