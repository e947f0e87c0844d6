// The data half of a stored layout, as JSON: a list of components, each with
// its class, its name and its stored properties; references by name.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dbx/connection.h"
#include "dbx/datamodule.h"
#include "dbx/datasets.h"
#include "dbx/provider.h"

namespace dbx {

namespace {

[[noreturn]] void bad(const std::string& what)
{
    throw plat::Exception("Invalid data layout: " + what);
}

// The key is passed in only so the error can name the property.
std::string str(const QJsonValue& v, const std::string& key)
{
    if (!v.isString())
        bad("'" + key + "' must be text");
    return v.toString().toStdString();
}

bool boolean(const QJsonValue& v, const std::string& key)
{
    if (!v.isBool())
        bad("'" + key + "' must be true or false");
    return v.toBool();
}

int integer(const QJsonValue& v, const std::string& key)
{
    // A fraction such as 2.5 does not equal its integer reading, so it fails here, as does any
    // non-number.
    if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()))
        bad("'" + key + "' must be an integer");
    return v.toInt();
}

// A value that differs by platform is an object keyed by "windows" and "default".
std::string perPlatform(const QJsonValue& v, const std::string& key)
{
    // A plain string applies on every platform; an object must hold this platform's key, and a
    // missing key is an error, not a fallback to the other one.
    if (!v.isObject())
        return str(v, key);
#ifdef _WIN32
    const char* mine = "windows";
#else
    const char* mine = "default";
#endif
    QJsonObject o = v.toObject();
    if (!o.contains(mine))
        bad("'" + key + "' has no value for this platform");
    return str(o.value(mine), key);
}

// Properties may come in any order and any unknown one is rejected. Required defaults to false,
// and Size is checked only for text fields, where it must be positive; an integer field ignores
// it.
std::unique_ptr<TField> makeField(const QJsonObject& o)
{
    std::string cls, name, fieldName;
    int size = 0;
    bool required = false;
    for (auto it = o.begin(); it != o.end(); ++it) {
        std::string k = it.key().toStdString();
        if (k == "class") cls = str(*it, k);
        else if (k == "name") name = str(*it, k);
        else if (k == "FieldName") fieldName = str(*it, k);
        else if (k == "Size") size = integer(*it, k);
        else if (k == "Required") required = boolean(*it, k);
        else bad("unknown field property '" + k + "'");
    }
    if (fieldName.empty())
        bad("field '" + name + "' has no FieldName");
    if (cls == "TIntegerField")
        return std::make_unique<TIntegerField>(fieldName, required, name);
    if (cls == "TStringField") {
        if (size <= 0)
            bad("text field '" + name + "' needs a Size");
        return std::make_unique<TStringField>(fieldName, size, required, name);
    }
    // bad never returns, so no value is needed after it.
    bad("unknown field class '" + cls + "'");
}

// References are kept as names until the whole list is read, so a component may name one that
// appears later in the file.
struct Pending { // a reference resolved once every component exists
    TComponent* from;
    std::string key;
    std::string target;
};

} // namespace

DataModule::DataModule() = default;

DataModule::~DataModule()
{
    // Later components lean on earlier ones.
    while (!components_.empty())
        components_.pop_back();
}

// byName_ holds components and named fields alike; an unknown name gives nullptr, which the
// reference checks turn into an error.
TComponent* DataModule::findComponent(const std::string& name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void DataModule::load(const std::string& layoutText)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(layoutText), &err);
    if (err.error != QJsonParseError::NoError)
        bad(err.errorString().toStdString() + " at offset " + std::to_string(err.offset));
    // The root must be an object whose "components" value is an array; an empty array loads
    // nothing without error.
    if (!doc.isObject() || !doc.object().value("components").isArray())
        bad("no component list");

    // Every component needs a name that is unique among all components and named fields. It is
    // registered before its properties are read, so a field declared inside it cannot reuse its
    // name.
    auto add = [this](std::unique_ptr<TComponent> c) {
        if (c->Name().empty())
            bad("a component without a name");
        if (!byName_.emplace(c->Name(), c.get()).second)
            bad("duplicate name '" + c->Name() + "'");
        components_.push_back(std::move(c));
        return components_.back().get();
    };

    std::vector<Pending> refs;
    for (const QJsonValue& cv : doc.object().value("components").toArray()) {
        if (!cv.isObject())
            bad("a component is not an object");
        QJsonObject o = cv.toObject();
        std::string cls = str(o.value("class"), "class");
        std::string name = str(o.value("name"), "name");
        std::unique_ptr<TComponent> made;
        if (cls == "TSQLConnection") made = std::make_unique<TSQLConnection>(name);
        else if (cls == "TSQLQuery") made = std::make_unique<TSQLQuery>(name);
        else if (cls == "TSQLTable") made = std::make_unique<TSQLTable>(name);
        else if (cls == "TDataSetProvider") made = std::make_unique<TDataSetProvider>(name);
        else if (cls == "TClientDataSet") made = std::make_unique<TClientDataSet>(name);
        else if (cls == "TDataSource") made = std::make_unique<TDataSource>(name);
        else bad("unknown component class '" + cls + "'");
        TComponent* c = add(std::move(made));

        for (auto it = o.begin(); it != o.end(); ++it) {
            std::string k = it.key().toStdString();
            const QJsonValue& v = *it;
            if (k == "class" || k == "name")
                continue;
            // The class tests run in this order. TSQLDataSet covers both TSQLQuery and TSQLTable,
            // and each class rejects keys it does not know.
            if (auto* x = dynamic_cast<TSQLConnection*>(c)) {
                if (k == "ConnectionName") x->ConnectionName = str(v, k);
                else if (k == "DriverName") x->DriverName = str(v, k);
                else if (k == "GetDriverFunc") x->GetDriverFunc = str(v, k);
                else if (k == "LibraryName") x->LibraryName = str(v, k);
                else if (k == "VendorLib") x->VendorLib = perPlatform(v, k);
                else if (k == "LoginPrompt") x->LoginPrompt = boolean(v, k);
                else if (k == "KeepConnection") x->KeepConnection = boolean(v, k);
                else if (k == "LoadParamsOnConnect") x->LoadParamsOnConnect = boolean(v, k);
                else if (k == "Params" && v.isArray()) {
                    for (const QJsonValue& line : v.toArray())
                        x->Params.push_back(str(line, k));
                } else bad("unknown property '" + k + "' of " + name);
            } else if (auto* x = dynamic_cast<TSQLDataSet*>(c)) {
                auto* table = dynamic_cast<TSQLTable*>(c);
                // Only the target's name is stored here; its class is checked when references are
                // resolved.
                if (k == "SQLConnection") refs.push_back({c, k, str(v, k)});
                else if (k == "MaxBlobSize") x->MaxBlobSize = integer(v, k);
                else if (k == "SQL" && !table) static_cast<TSQLQuery*>(x)->SQL = str(v, k);
                else if (k == "TableName" && table) table->TableName = str(v, k);
                else if (k == "GetMetadata" && table) table->GetMetadata = boolean(v, k);
                else bad("unknown property '" + k + "' of " + name);
            } else if (auto* x = dynamic_cast<TDataSetProvider*>(c)) {
                if (k == "DataSet") refs.push_back({c, k, str(v, k)});
                else if (k == "Options" && v.isArray()) {
                    for (const QJsonValue& opt : v.toArray()) {
                        // Each entry must be exactly "poAllowCommandText"; repeating it only
                        // inserts the same set member again.
                        if (str(opt, k) != "poAllowCommandText")
                            bad("unknown provider option '" + str(opt, k) + "'");
                        x->Options.insert(TProviderOption::poAllowCommandText);
                    }
                } else bad("unknown property '" + k + "' of " + name);
            } else if (auto* x = dynamic_cast<TClientDataSet*>(c)) {
                // The name is kept as text on the client data set and is also queued so the
                // provider itself is linked later.
                if (k == "ProviderName") { x->ProviderName = str(v, k); refs.push_back({c, k, x->ProviderName}); }
                else if (k == "CommandText") x->CommandText = str(v, k);
                else if (k == "PacketRecords") x->PacketRecords = integer(v, k);
                else if (k == "Fields" && v.isArray()) {
                    for (const QJsonValue& fv : v.toArray()) {
                        if (!fv.isObject())
                            bad("a field of " + name + " is not an object");
                        // The data set owns the field. A field with a name also joins byName_, so
                        // it can be found by that name and clashes with any component of that
                        // name.
                        TField* f = x->addField(makeField(fv.toObject()));
                        if (!f->Name().empty() && !byName_.emplace(f->Name(), f).second)
                            bad("duplicate name '" + f->Name() + "'");
                    }
                } else bad("unknown property '" + k + "' of " + name);
            } else if (dynamic_cast<TDataSource*>(c)) {
                if (k == "DataSet") refs.push_back({c, k, str(v, k)});
                else bad("unknown property '" + k + "' of " + name);
            }
        }
    }

    // References resolve in the order they were read. Each target must exist and be of the class
    // that property needs, or loading stops with an error naming the source, the key and the
    // target.
    for (const Pending& r : refs) {
        TComponent* target = findComponent(r.target);
        auto fail = [&] { bad(r.from->Name() + "." + r.key + " names no suitable component '" + r.target + "'"); };
        // SQL data sets are tested first, so their SQLConnection reference is never taken for
        // another class's property.
        if (auto* ds = dynamic_cast<TSQLDataSet*>(r.from)) {
            auto* conn = dynamic_cast<TSQLConnection*>(target);
            if (!conn) fail();
            ds->setConnection(conn);
        } else if (auto* p = dynamic_cast<TDataSetProvider*>(r.from)) {
            p->DataSet = dynamic_cast<TSQLDataSet*>(target);
            if (!p->DataSet) fail();
        } else if (auto* cds = dynamic_cast<TClientDataSet*>(r.from)) {
            auto* prov = dynamic_cast<TDataSetProvider*>(target);
            if (!prov) fail();
            cds->setProvider(prov);
        } else if (auto* src = dynamic_cast<TDataSource*>(r.from)) {
            // A data source may point at any component that is a TDataSet, SQL or client.
            src->DataSet = dynamic_cast<TDataSet*>(target);
            if (!src->DataSet) fail();
        }
    }
}

} // namespace dbx
