/*
 * Runs SQL text through the Firebird C client and turns a select's result into the rows of a
 * memory table. TIBQuery::Open and ExecSQL start the transaction when none runs, then build a
 * Statement on the connection's and transaction's handles, bind Params and execute. Open also
 * describes the columns, fetches every row and hands them all to LoadResult. Statement owns the
 * prepared statement and the buffers that its descriptor areas point into, so those buffers must
 * stay in place between Bind or Columns and the Execute or Fetch that reads them.
 */
#include "platform/db/query.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/db/firebird.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"

namespace db {

namespace {

using memtable::TFieldDef;
using memtable::TFieldType;
using memtable::Value;

// Days from 17 November 1858, where Firebird counts dates from, to 30 December 1899.
constexpr int FirebirdDateDelta = 15018;
// 86400 seconds times 10000 units; a time of 432000000 reads as 0.5, noon.
constexpr double TimeUnitsPerDay = 864000000.0; // Firebird times count 1/10000 seconds

// NewSqlDa allocates with calloc, so the area is released with free.
struct SqlDaDeleter {
  void operator()(XSQLDA *da) const { std::free(da); }
};
using SqlDa = std::unique_ptr<XSQLDA, SqlDaDeleter>;

// At least one entry, so the area is never sized for zero. sqln tells the client how many entries
// fit; prepare or describe sets sqld to how many are needed.
SqlDa NewSqlDa(int count) {
  count = std::max(count, 1);
  auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(count)));
  if (da == nullptr)
    throw std::bad_alloc();
  da->version = SQLDA_VERSION1;
  da->sqln = static_cast<ISC_SHORT>(count);
  return SqlDa(da);
}

// One prepared statement with the buffers its columns and parameters live in.
class Statement {
public:
  // The areas start with room for 20 entries. When a statement needs more, say 25 columns (sqld 25
  // above sqln 20), the area is reallocated for 25 and described again, because the client fills
  // only sqln entries.
  Statement(TIBDatabase::Handle &db, TIBTransaction::Handle &tr, const std::string &sql)
      : db_(db), tr_(tr) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &db_.db, &stmt_);
    Check(status);
    out_ = NewSqlDa(20);
    const std::string text = rtl::Utf8ToCp1250(sql);
    // Prepared in SQL dialect 3, the same dialect CreateDatabase uses.
    isc_dsql_prepare(status, &tr_.tr, &stmt_, 0, text.c_str(), 3, out_.get());
    Check(status);
    if (out_->sqld > out_->sqln) {
      out_ = NewSqlDa(out_->sqld);
      isc_dsql_describe(status, &stmt_, 1, out_.get());
      Check(status);
    }
    in_ = NewSqlDa(20);
    isc_dsql_describe_bind(status, &stmt_, 1, in_.get());
    Check(status);
    if (in_->sqld > in_->sqln) {
      in_ = NewSqlDa(in_->sqld);
      isc_dsql_describe_bind(status, &stmt_, 1, in_.get());
      Check(status);
    }
  }
  ~Statement() {
    ISC_STATUS_ARRAY status;
    // DSQL_drop releases the handle. The status is ignored because a destructor must not throw.
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // The count must match exactly, or the call throws with SQL code -804 and no error codes. Each
  // parameter gets a type taken from its value, not the described one, and the low bit 1 marks it
  // nullable. The server then converts to the column's type.
  void Bind(const std::vector<Value> &params) {
    if (static_cast<size_t>(in_->sqld) != params.size())
      throw EIBInterBaseError(rtl::Format("The statement has %d parameters, %d values given",
                                          {in_->sqld, params.size()}),
                              -804, {});
    // Fresh buffers for this binding. The vectors are not resized again, so the sqldata pointers
    // into them hold until the next Bind.
    paramData_.assign(params.size(), {});
    paramNull_.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
      XSQLVAR &var = in_->sqlvar[i];
      std::string &data = paramData_[i];
      var.sqlind = &paramNull_[i];
      var.sqlscale = 0;
      var.sqlsubtype = 0;
      if (memtable::IsNull(params[i])) {
        // A NULL still needs a type and data: one blank, with indicator -1 so the server ignores
        // it.
        var.sqltype = SQL_TEXT | 1;
        paramNull_[i] = -1;
        data.assign(1, ' ');
      } else if (const auto *text = std::get_if<std::string>(&params[i])) {
        var.sqltype = SQL_TEXT | 1;
        data = rtl::Utf8ToCp1250(*text);
      } else if (const auto *integer = std::get_if<int64_t>(&params[i])) {
        var.sqltype = SQL_INT64 | 1;
        data.assign(reinterpret_cast<const char *>(integer), sizeof *integer);
      } else if (const auto *number = std::get_if<double>(&params[i])) {
        var.sqltype = SQL_DOUBLE | 1;
        data.assign(reinterpret_cast<const char *>(number), sizeof *number);
      } else {
        const char flag = std::get<bool>(params[i]) ? 1 : 0;
        var.sqltype = SQL_BOOLEAN | 1;
        data.assign(1, flag);
      }
      // The byte count: the CP1250 text length, 8 for an integer or a double, 1 for a boolean.
      var.sqllen = static_cast<ISC_SHORT>(data.size());
      var.sqldata = data.data();
    }
  }

  void Execute() {
    ISC_STATUS_ARRAY status;
    // The input area is passed only when the statement has parameters.
    isc_dsql_execute(status, &tr_.tr, &stmt_, 1, in_->sqld > 0 ? in_.get() : nullptr);
    Check(status);
  }

  // Must run before Fetch, which writes each column into the buffer that sqldata points to here.
  // The 2 extra bytes hold a VARCHAR's length prefix in front of its sqllen characters. A text
  // blob's field gets size 0.
  std::vector<TFieldDef> Columns() {
    std::vector<TFieldDef> defs;
    columnData_.assign(out_->sqld, {});
    columnNull_.assign(out_->sqld, 0);
    for (int i = 0; i < out_->sqld; ++i) {
      XSQLVAR &var = out_->sqlvar[i];
      columnData_[i].assign(static_cast<size_t>(var.sqllen) + 2, '\0');
      var.sqldata = columnData_[i].data();
      var.sqlind = &columnNull_[i];
      TFieldDef def;
      def.Name =
          UniqueName(defs, rtl::Cp1250ToUtf8(std::string(var.aliasname, var.aliasname_length)));
      def.DataType = FieldType(var);
      if (def.DataType == TFieldType::ftString)
        def.Size = (var.sqltype & ~1) == SQL_BLOB ? 0 : var.sqllen;
      defs.push_back(std::move(def));
    }
    return defs;
  }

  // The next row, or false at the end.
  bool Fetch(std::vector<Value> &row) {
    ISC_STATUS_ARRAY status;
    // The fetch returns 100 at the end of the cursor. Any other failure is raised by Check before
    // the row is rebuilt.
    const ISC_STATUS result = isc_dsql_fetch(status, &stmt_, 1, out_.get());
    if (result == 100)
      return false;
    Check(status);
    row.clear();
    for (int i = 0; i < out_->sqld; ++i)
      row.push_back(Read(out_->sqlvar[i]));
    return true;
  }

private:
  // With "A" and "A_1" taken, a third "A" becomes "A_2": suffixes are tried from 1 upward.
  static std::string UniqueName(const std::vector<TFieldDef> &defs, const std::string &name) {
    auto taken = [&](const std::string &candidate) {
      for (const TFieldDef &def : defs)
        if (def.Name == candidate)
          return true;
      return false;
    };
    if (!taken(name))
      return name;
    for (int n = 1;; ++n)
      if (const std::string candidate = name + "_" + std::to_string(n); !taken(candidate))
        return candidate;
  }

  static TFieldType FieldType(const XSQLVAR &var) {
    // The low bit of sqltype only marks a nullable column, so it is masked off. Integers with a
    // negative scale are NUMERIC or DECIMAL values and read as floats.
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
      return TFieldType::ftString;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (var.sqlscale < 0)
        return TFieldType::ftFloat;
      return (var.sqltype & ~1) == SQL_SHORT  ? TFieldType::ftSmallint
             : (var.sqltype & ~1) == SQL_LONG ? TFieldType::ftInteger
                                              : TFieldType::ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TFieldType::ftFloat;
    case SQL_TIMESTAMP:
      return TFieldType::ftDateTime;
    case SQL_TYPE_DATE:
      return TFieldType::ftDate;
    case SQL_TYPE_TIME:
      return TFieldType::ftTime;
    case SQL_BOOLEAN:
      return TFieldType::ftBoolean;
    case SQL_BLOB:
      // Blob subtype 1 is text; any other blob is returned as raw bytes.
      return var.sqlsubtype == 1 ? TFieldType::ftString : TFieldType::ftBytes;
    default:
      return TFieldType::ftUnknown;
    }
  }

  template <class T> static T Raw(const XSQLVAR &var) {
    T value;
    // Copied rather than cast, so the buffer's alignment does not matter.
    std::memcpy(&value, var.sqldata, sizeof value);
    return value;
  }

  // Scale -2 turns 12345 into 123.45. A scale of 0 or more keeps the integer.
  static Value Scaled(int64_t value, int scale) {
    if (scale >= 0)
      return value;
    return static_cast<double>(value) / std::pow(10.0, -scale);
  }

  Value Read(const XSQLVAR &var) {
    // Only a nullable column has a meaningful indicator; a negative one means NULL.
    if ((var.sqltype & 1) != 0 && *var.sqlind < 0)
      return Value();
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
      std::string text(var.sqldata, var.sqllen);
      // A value of only blanks gives npos, and npos + 1 wraps to 0, so the text becomes empty.
      text.erase(text.find_last_not_of(' ') + 1); // CHAR columns are padded with blanks
      return rtl::Cp1250ToUtf8(text);
    }
    case SQL_VARYING:
      // A VARCHAR's first two bytes hold its length; the characters follow them.
      return rtl::Cp1250ToUtf8(std::string(var.sqldata + 2, Raw<uint16_t>(var)));
    case SQL_SHORT:
      return Scaled(Raw<int16_t>(var), var.sqlscale);
    case SQL_LONG:
      return Scaled(Raw<int32_t>(var), var.sqlscale);
    case SQL_INT64:
      return Scaled(Raw<int64_t>(var), var.sqlscale);
    case SQL_FLOAT:
      return static_cast<double>(Raw<float>(var));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Raw<double>(var);
    case SQL_TIMESTAMP: {
      const auto stamp = Raw<ISC_TIMESTAMP>(var);
      // Date 15019 and time 432000000 give 1 + 0.5 = 1.5, noon on 31 December 1899.
      return static_cast<double>(stamp.timestamp_date - FirebirdDateDelta) +
             stamp.timestamp_time / TimeUnitsPerDay;
    }
    case SQL_TYPE_DATE:
      return static_cast<double>(Raw<ISC_DATE>(var) - FirebirdDateDelta);
    case SQL_TYPE_TIME:
      return Raw<ISC_TIME>(var) / TimeUnitsPerDay;
    case SQL_BOOLEAN:
      return *var.sqldata != 0;
    case SQL_BLOB: {
      const std::string bytes = ReadBlob(Raw<ISC_QUAD>(var));
      return var.sqlsubtype == 1 ? rtl::Cp1250ToUtf8(bytes) : bytes;
    }
    default:
      return Value();
    }
  }

  // Reads the blob in segments of up to 8192 bytes. isc_segment means a segment did not fit the
  // buffer and the rest comes next, so the loop goes on. It stops at isc_segstr_eof or on a
  // failure. The blob is closed with its own status array, so the reason for a failed read is not
  // overwritten, and only a real failure is raised.
  std::string ReadBlob(ISC_QUAD id) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, &db_.db, &tr_.tr, &blob, &id, 0, nullptr);
    Check(status);
    std::string bytes;
    char segment[8192];
    unsigned short length = 0;
    for (;;) {
      const ISC_STATUS result = isc_get_segment(status, &blob, &length, sizeof segment, segment);
      if (result != 0 && result != isc_segment)
        break;
      bytes.append(segment, length);
    }
    const bool failed = status[1] != 0 && status[1] != isc_segstr_eof && status[1] != isc_segment;
    ISC_STATUS_ARRAY closeStatus;
    isc_close_blob(closeStatus, &blob);
    if (failed)
      Check(status);
    return bytes;
  }

  // These handles belong to the TIBDatabase and TIBTransaction. A Statement lives only within one
  // Open or ExecSQL call.
  TIBDatabase::Handle &db_;
  TIBTransaction::Handle &tr_;
  isc_stmt_handle stmt_ = 0;
  SqlDa out_;
  SqlDa in_;
  std::vector<std::string> columnData_;
  std::vector<ISC_SHORT> columnNull_;
  std::vector<std::string> paramData_;
  std::vector<ISC_SHORT> paramNull_;
};

} // namespace

TIBQuery::TIBQuery(TIBTransaction &transaction, std::string name)
    : memtable::TkbmMemTable(std::move(name)), transaction_(transaction) {}

void TIBQuery::Open() {
  transaction_.StartTransaction();
  // The statement is freed when Open returns. Every row has already been copied into memory by
  // then.
  Statement statement(transaction_.Database().handle(), transaction_.handle(), SQL);
  statement.Bind(Params);
  std::vector<TFieldDef> defs = statement.Columns();
  statement.Execute();
  std::vector<std::vector<Value>> rows;
  for (std::vector<Value> row; statement.Fetch(row);)
    rows.push_back(row);
  LoadResult(std::move(defs), std::move(rows));
}

void TIBQuery::Select(std::string sql) {
  Close();
  SQL = std::move(sql);
  // A "?" left in the new text now makes Bind throw, since no values remain.
  Params.clear();
  Open();
}

// No columns are described and nothing is fetched.
void TIBQuery::ExecSQL() {
  transaction_.StartTransaction();
  Statement statement(transaction_.Database().handle(), transaction_.handle(), SQL);
  statement.Bind(Params);
  statement.Execute();
}

} // namespace db
