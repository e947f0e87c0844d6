// One statement: prepare, execute, fetch every row into a data packet.
#include <cstring>

#include "connection_impl.h"

namespace dbx {

namespace {

// Subtracting this from the database day number makes 1899-12-30 day zero, the origin of the
// stored date doubles.
const std::int64_t kDaysToDelphiEpoch = 15018; // 1858-11-17 to 1899-12-30
// Times come in units of 1/ISC_TIME_SECONDS_PRECISION second, so dividing by this gives the
// fraction of a day.
const double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

XSQLDA* da(std::vector<char>& bytes)
{
    return reinterpret_cast<XSQLDA*>(bytes.data());
}

// Only the low byte names the character set; sizes divided by this give characters, not bytes.
int bytesPerChar(short charSet)
{
    switch (charSet & 0xFF) {
    case 3: return 3; // UNICODE_FSS
    case 4: return 4; // UTF8
    default: return 1;
    }
}

// Called only with a negative scale: v = -5 and scale -2 give digits "5", padded to "005", a point
// at 1, "0.05", returned as "-0.05".
std::string scaled(std::int64_t v, int scale)
{
    bool neg = v < 0;
    std::string digits = std::to_string(v);
    if (neg)
        digits.erase(0, 1);
    int places = -scale;
    if (static_cast<int>(digits.size()) <= places)
        digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
    return neg ? "-" + digits : digits;
}

// Copying the bytes avoids a typed access at an address the type may not allow.
template <class T> T read(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// A statement dropped before fetchAll finished has its transaction rolled back here.
Statement::~Statement()
{
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    if (stmt_)
        c_.api->isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    c_.rollback(tr_);
}

void Statement::check(ISC_STATUS rc)
{
    if (rc)
        fb::raise(*c_.api, status_);
}

// Begins a transaction, prepares with room for one column, describes again with room for all when
// there are more, binds buffers, asks the statement type and executes.
void Statement::run(const std::string& sql)
{
    fb::refuseWhenStopping();
    const fb::Api& api = *c_.api;
    tr_ = c_.begin();
    check(api.isc_dsql_allocate_statement(status_, &c_.db, &stmt_));

    sqlda_.assign(XSQLDA_LENGTH(1), 0);
    da(sqlda_)->version = SQLDA_VERSION1;
    da(sqlda_)->sqln = 1;
    unsigned short dialect = static_cast<unsigned short>(c_.opts.sqlDialect);
    check(api.isc_dsql_prepare(status_, &tr_, &stmt_, 0, sql.c_str(), dialect, da(sqlda_)));
    // A five-column select reports sqld 5 against sqln 1, so the area is rebuilt for five and
    // described again.
    if (da(sqlda_)->sqld > da(sqlda_)->sqln) {
        short n = da(sqlda_)->sqld;
        sqlda_.assign(XSQLDA_LENGTH(n), 0);
        da(sqlda_)->version = SQLDA_VERSION1;
        da(sqlda_)->sqln = n;
        check(api.isc_dsql_describe(status_, &stmt_, SQLDA_VERSION1, da(sqlda_)));
    }
    describe();

    const char item = isc_info_sql_stmt_type;
    char info[16]{};
    check(api.isc_dsql_sql_info(status_, &stmt_, 1, &item, sizeof info, info));
    long type = 0;
    // The reply is the item byte, a two-byte length, then a value of that length.
    if (info[0] == isc_info_sql_stmt_type) {
        short len = static_cast<short>(api.isc_vax_integer(info + 1, 2));
        type = api.isc_vax_integer(info + 3, len);
    }
    // A procedure with outputs hands back its one row through execute2 into the bound buffers,
    // with no cursor; other statements get a cursor only when they are selects.
    if (type == isc_info_sql_stmt_exec_procedure && !columns_.empty()) {
        check(api.isc_dsql_execute2(status_, &tr_, &stmt_, SQLDA_VERSION1, nullptr, da(sqlda_)));
        singleton_ = true;
    } else {
        check(api.isc_dsql_execute(status_, &tr_, &stmt_, SQLDA_VERSION1, nullptr));
        cursor_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    }
}

void Statement::describe()
{
    XSQLDA* out = da(sqlda_);
    std::size_t size = 0;
    std::vector<std::size_t> offsets;
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        ColumnInfo c;
        c.name.assign(v.aliasname, v.aliasname_length);
        // The low bit of sqltype marks a nullable column and is masked off.
        int type = v.sqltype & ~1;
        std::size_t len = v.sqllen;
        switch (type) {
        // A negative scale is a fixed decimal, carried as text in FMTBcd.
        case SQL_SHORT: c.type = v.sqlscale < 0 ? TFieldType::FMTBcd : TFieldType::Smallint; break;
        case SQL_LONG: c.type = v.sqlscale < 0 ? TFieldType::FMTBcd : TFieldType::Integer; break;
        case SQL_INT64: c.type = v.sqlscale < 0 ? TFieldType::FMTBcd : TFieldType::Largeint; break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: c.type = TFieldType::Float; break;
        case SQL_TYPE_DATE: c.type = TFieldType::Date; break;
        case SQL_TYPE_TIME: c.type = TFieldType::Time; break;
        case SQL_TIMESTAMP: c.type = TFieldType::TimeStamp; break;
        case SQL_BLOB: c.type = v.sqlsubtype == 1 ? TFieldType::Memo : TFieldType::Blob; break;
        case SQL_TEXT:
        case SQL_VARYING:
            c.type = TFieldType::String;
            c.size = v.sqllen / bytesPerChar(v.sqlsubtype);
            c.multiByte = bytesPerChar(v.sqlsubtype) > 1;
            // The two extra bytes hold the length in front of the text.
            if (type == SQL_VARYING)
                len += 2;
            break;
        default:
            // A type the layer does not read (BOOLEAN, NULL, an array id, ...)
            // still takes its own bytes in the row buffer, so that the fetch
            // runs to the end of the select and its work is committed; the
            // column is carried as unknown and every value of it as null.
            // Only a persistent field bound to it fails.
            c.type = TFieldType::Unknown;
            break;
        }
        c.scale = v.sqlscale;
        // Each value starts at an 8-byte boundary: widths 4 and 10 give offsets 0 and 8 and a size
        // of 18.
        size = (size + 7) & ~std::size_t{7};
        offsets.push_back(size);
        size += len;
        columns_.push_back(std::move(c));
    }
    buffer_.assign(size + 8, 0);
    nulls_.assign(out->sqld, 0);
    // buffer_ and nulls_ must not be resized after this, since every sqlvar points into them.
    for (int i = 0; i < out->sqld; ++i) {
        out->sqlvar[i].sqldata = buffer_.data() + offsets[i];
        out->sqlvar[i].sqlind = &nulls_[i];
    }
}

DataPacket Statement::fetchAll()
{
    const fb::Api& api = *c_.api;
    DataPacket p;
    p.setColumns(columns_);
    if (singleton_)
        appendRow(p);
    if (cursor_) {
        ISC_STATUS rc;
        // A fetch returns 100 at the end of the rows; any other nonzero code raises the error.
        while ((rc = api.isc_dsql_fetch(status_, &stmt_, SQLDA_VERSION1, da(sqlda_))) == 0) {
            appendRow(p);
            // Checked after each row, so a stop request ends a long fetch.
            fb::refuseWhenStopping();
        }
        if (rc != 100)
            fb::raise(api, status_);
        // The cursor is closed before the commit below.
        check(api.isc_dsql_free_statement(status_, &stmt_, DSQL_close));
        cursor_ = false;
    }
    p.finish();
    c_.commit(tr_);
    tr_ = 0; // a retained transaction lives on in the connection
    return p;
}

void Statement::appendRow(DataPacket& p)
{
    XSQLDA* out = da(sqlda_);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& v = out->sqlvar[i];
        // The indicator is read only for nullable columns; -1 there means null.
        if ((v.sqltype & 1) && *v.sqlind == -1) {
            p.appendNull(i);
            continue;
        }
        const char* d = v.sqldata;
        const ColumnInfo& c = columns_[i];
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // Every integer width is widened to 64 bits so that the decimal and integer paths
            // share one value.
            std::int64_t n = (v.sqltype & ~1) == SQL_SHORT ? read<std::int16_t>(d)
                : (v.sqltype & ~1) == SQL_LONG            ? read<std::int32_t>(d)
                                                          : read<std::int64_t>(d);
            if (c.type == TFieldType::FMTBcd) {
                std::string t = scaled(n, c.scale);
                p.appendText(i, t.data(), t.size());
            } else
                p.appendInt(i, n);
            break;
        }
        case SQL_FLOAT: p.appendFloat(i, read<float>(d)); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: p.appendFloat(i, read<double>(d)); break;
        case SQL_TYPE_DATE: p.appendFloat(i, static_cast<double>(read<ISC_DATE>(d) - kDaysToDelphiEpoch)); break;
        case SQL_TYPE_TIME: p.appendFloat(i, read<ISC_TIME>(d) / kTimeUnitsPerDay); break;
        case SQL_TIMESTAMP: {
            auto ts = read<ISC_TIMESTAMP>(d);
            double day = static_cast<double>(ts.timestamp_date - kDaysToDelphiEpoch);
            double time = ts.timestamp_time / kTimeUnitsPerDay;
            // Before 1899-12-30 a date-time counts its time of day away from
            // zero too: -1.25 is 1899-12-29 06:00.
            p.appendFloat(i, day < 0 ? day - time : day + time);
            break;
        }
        // A fixed-width text goes over at its full length, trailing pad included.
        case SQL_TEXT: p.appendText(i, d, v.sqllen); break;
        case SQL_VARYING: p.appendText(i, d + 2, static_cast<std::size_t>(read<std::uint16_t>(d))); break;
        case SQL_BLOB: {
            // The blob is read in the same transaction as the row that names it.
            std::string b = readBlob(read<ISC_QUAD>(d));
            p.appendText(i, b.data(), b.size());
            break;
        }
        default: p.appendNull(i); break; // an unknown column: see describe()
        }
    }
    p.endRow();
}

// Segments come in pieces of at most 32768 bytes; isc_segment marks a partial one and reading goes
// on until isc_segstr_eof.
std::string Statement::readBlob(ISC_QUAD id)
{
    const fb::Api& api = *c_.api;
    isc_blob_handle blob = 0;
    check(api.isc_open_blob2(status_, &c_.db, &tr_, &blob, &id, 0, nullptr));
    std::string data;
    char chunk[32768];
    for (;;) {
        unsigned short got = 0;
        ISC_STATUS rc = api.isc_get_segment(status_, &blob, &got, sizeof chunk, chunk);
        if (rc && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            // The blob is closed with its own status array, so the error text in status_ is kept
            // for the message.
            ISC_STATUS ignored[ISC_STATUS_LENGTH]{};
            std::string text = fb::statusText(api, status_);
            api.isc_close_blob(ignored, &blob);
            throw EDatabaseError("SQL Server Error: " + text);
        }
        data.append(chunk, got);
    }
    check(api.isc_close_blob(status_, &blob));
    return data;
}

} // namespace dbx
