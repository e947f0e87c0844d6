// Data sets, persistent fields, the provider and the client data set.
#include <algorithm>

#include "dbx/datasets.h"
#include "dbx/provider.h"
#include "text.h"

namespace dbx {

// ---- TDataSet

void TDataSet::Open()
{
    if (active_)
        return;
    // DoOpen runs before the flag is set, so if it throws, the set stays closed and no observer is
    // told.
    DoOpen();
    active_ = true;
    notify();
}

void TDataSet::Close()
{
    if (!active_)
        return;
    // The flag is cleared first, so the set counts as closed even if DoClose throws, and observers
    // called afterwards see it closed.
    active_ = false;
    DoClose();
    notify();
}

int TDataSet::addObserver(Observer o)
{
    // Ids come from a counter that only grows and are never reused. Removing an id that was never
    // given, or is already gone, does nothing.
    observers_.emplace_back(nextObserver_, std::move(o));
    return nextObserver_++;
}

void TDataSet::removeObserver(int id)
{
    std::erase_if(observers_, [id](const auto& p) { return p.first == id; });
}

void TDataSet::notify()
{
    // Observers are called from a copy, so one may add or remove observers while being notified
    // without breaking this loop.
    auto copy = observers_;
    for (auto& [id, fn] : copy)
        fn();
}

// ---- TDataSetProvider

DataPacket TDataSetProvider::GetRecords(const std::string& commandText)
{
    try {
        if (!DataSet)
            throw EDatabaseError("Missing DataSet property");
        // An empty command text leaves the data set's own SQL as it is. A non-empty one needs
        // poAllowCommandText.
        if (!commandText.empty()) {
            if (!Options.count(TProviderOption::poAllowCommandText))
                throw EDatabaseError("CommandText changes are not allowed");
            DataSet->SetCommandSQL(commandText);
        }
        return DataSet->ReadAll();
    } catch (const plat::Exception& e) {
        throw EDatabaseError(trimEndForClient(e.what()));
    }
}

// ---- TField

TField::TField(std::string fieldName, TFieldType type, int size, bool required, std::string name)
    : TComponent(std::move(name)), fieldName_(std::move(fieldName)), type_(type), size_(size), required_(required)
{
}

static Value currentValue(const TClientDataSet* ds, const TField& f)
{
    // With no owner, a closed set or the cursor past the last row, every field reads as null.
    if (!ds || !ds->Active() || ds->Eof())
        return std::monostate{};
    return ds->CellValue(ds->RecNo(), f);
}

bool TField::IsNull() const
{
    return std::holds_alternative<std::monostate>(currentValue(owner_, *this));
}

std::int32_t TField::AsInteger() const
{
    Value v = currentValue(owner_, *this);
    if (auto* n = std::get_if<std::int64_t>(&v))
        return static_cast<std::int32_t>(*n);
    if (auto* s = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            long n = std::stol(*s, &used);
            // The whole text must be a number: "12x" stops with used 2 against size 3 and fails,
            // while "42" gives 42. An out-of-range value throws in stol or fails the bounds test,
            // and both end in the same error.
            if (used == s->size() && n >= INT32_MIN && n <= INT32_MAX)
                return static_cast<std::int32_t>(n);
        } catch (const std::exception&) {
        }
        throw EDatabaseError("'" + *s + "' is not a valid integer value");
    }
    // Any other value, null included, reads as 0.
    return 0;
}

std::string TField::AsString() const
{
    return owner_ && owner_->Active() && !owner_->Eof() ? owner_->DisplayText(owner_->RecNo(), *this) : std::string();
}

// ---- TClientDataSet

TField* TClientDataSet::addField(std::unique_ptr<TField> f)
{
    // Setting the owner is what lets CellValue accept this field.
    f->owner_ = this;
    fields_.push_back(std::move(f));
    return fields_.back().get();
}

TField* TClientDataSet::FindField(const std::string& name) const
{
    // Names match without regard to case, and the first match wins.
    for (auto& f : fields_)
        if (sameText(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TClientDataSet::FieldByName(const std::string& name) const
{
    if (TField* f = FindField(name))
        return f;
    throw EDatabaseError(Name() + ": Field '" + name + "' not found");
}

static bool fits(TFieldType field, TFieldType column)
{
    if (column == TFieldType::Unknown)
        return false; // its values are not read: no field can show them
    // An integer field also takes smallint columns; every other type must match exactly.
    if (field == TFieldType::Integer)
        return column == TFieldType::Integer || column == TFieldType::Smallint;
    return field == column;
}

void TClientDataSet::DoOpen()
{
    if (!provider_)
        throw EDatabaseError(Name() + ": Missing data provider or data packet");
    DataPacket packet = provider_->GetRecords(CommandText);
    // Every field is checked against the packet before any state changes, so a missing column or a
    // type mismatch leaves the set as it was.
    for (auto& f : fields_) {
        auto it = std::find_if(packet.columns.begin(), packet.columns.end(),
                               [&](const ColumnInfo& c) { return sameText(c.name, f->FieldName()); });
        if (it == packet.columns.end())
            throw EDatabaseError(Name() + ": Field '" + f->FieldName() + "' not found");
        if (!fits(f->DataType(), it->type))
            throw EDatabaseError(Name() + ": Type mismatch for field '" + f->FieldName() + "', expecting: " +
                                 FieldTypeName(f->DataType()) + " actual: " + FieldTypeName(it->type));
    }
    // Each field keeps the index of the first column whose name matches; columns with no field
    // stay in the packet unused.
    for (auto& f : fields_)
        f->column_ = static_cast<int>(std::find_if(packet.columns.begin(), packet.columns.end(),
                                                   [&](const ColumnInfo& c) { return sameText(c.name, f->FieldName()); }) -
                                      packet.columns.begin());
    packet_ = std::move(packet);
    cur_ = 0;
}

void TClientDataSet::DoClose()
{
    packet_ = DataPacket();
    // An index of -1 is what makes CellValue refuse the field once the set is closed.
    for (auto& f : fields_)
        f->column_ = -1;
    cur_ = 0;
}

// Text of at most n characters; UTF-8 text counts code points.
static std::string leftChars(const std::string& s, int n, bool multiByte)
{
    // A size of zero or less means no limit.
    if (n <= 0)
        return s;
    if (!multiByte)
        return s.size() > static_cast<std::size_t>(n) ? s.substr(0, n) : s;
    std::size_t i = 0;
    for (int k = 0; i < s.size(); ++i) {
        // Only lead bytes are counted, not 10xxxxxx continuation bytes, and the loop stops at the
        // (n+1)th lead. For "aéb" with n = 2 it stops at 'b', byte 3, and keeps "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && k++ == n)
            break;
    }
    return s.substr(0, i);
}

Value TClientDataSet::CellValue(int row, const TField& f) const
{
    if (f.owner_ != this || f.column_ < 0)
        throw EDatabaseError(Name() + ": Cannot perform this operation on a closed dataset");
    if (row < 0 || row >= RecordCount())
        throw plat::ERangeError();
    Value v = packet_.value(f.column_, static_cast<std::size_t>(row));
    // Only text fields are cut to their Size; other values pass through unchanged.
    if (auto* s = std::get_if<std::string>(&v); s && f.DataType() == TFieldType::String)
        *s = leftChars(*s, f.Size(), packet_.columns[f.column_].multiByte);
    return v;
}

std::string TClientDataSet::DisplayText(int row, const TField& f) const
{
    Value v = CellValue(row, f);
    if (auto* n = std::get_if<std::int64_t>(&v))
        return std::to_string(*n);
    if (auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

} // namespace dbx
