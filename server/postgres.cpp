// The PostgreSQL driver over libpq: parameters sent apart from the statement's text, results
// read as text.
#include <libpq-fe.h>

#include "server/database.h"

namespace board::db {

namespace {

// libpq's messages end in a newline and may run over several lines. A null message gives empty
// text.
std::string firstLine(const char* message) {
  std::string m = message ? message : "";
  m = m.substr(0, m.find('\n'));
  return m;
}

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& conninfo) {
    conn_ = PQconnectdb(conninfo.c_str());
    // libpq returns null only when it cannot allocate the connection; other failures return an
    // object that holds the message. That object must still be finished here, after the message is
    // copied, because the destructor does not run when a constructor throws.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = conn_ ? firstLine(PQerrorMessage(conn_)) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw Error("cannot connect to PostgreSQL: " + why);
    }
    // Notices (a table that already exists, ...) are not the server's output.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  // "postgresql://user@host:port/database", without the password.
  std::string shown() const {
    const char* host = PQhost(conn_);
    std::string h = host && *host ? host : "localhost";
    if (h.find('/') != std::string::npos) h = "[" + h + "]";  // a socket folder
    return std::string("postgresql://") + PQuser(conn_) + "@" + h + ":" + PQport(conn_) + "/" +
           PQdb(conn_);
  }

  std::vector<Row> query(std::string_view sql, const std::vector<Param>& params) override {
    // `text` owns the digits of integer parameters and gets its full size first, so the pointers
    // kept in `values` stay valid. Strings are pointed to inside `params`, and a null parameter
    // keeps its nullptr, which libpq sends as SQL NULL.
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t k = 0; k < params.size(); ++k) {
      if (const auto* i = std::get_if<int64_t>(&params[k])) {
        text[k] = std::to_string(*i);
        values[k] = text[k].c_str();
      } else if (const auto* s = std::get_if<std::string>(&params[k])) {
        values[k] = s->c_str();
      }
    }
    PGresult* result =
        PQexecParams(conn_, std::string(sql).c_str(), static_cast<int>(params.size()), nullptr,
                     values.data(), nullptr, nullptr, 0);
    // A null result reads as a fatal error, so it takes the failure branch too, with its message
    // coming from the connection.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      // Copied before PQclear, which frees the result's message.
      const std::string why =
          firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
      PQclear(result);
      throw Error("PostgreSQL: " + why);
    }
    std::vector<Row> rows;
    const int n = PQntuples(result), columns = PQnfields(result);
    rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      Row row;
      for (int c = 0; c < columns; ++c) {
        // PQgetvalue returns empty text for NULL, so only this test tells NULL from an empty
        // string.
        if (PQgetisnull(result, r, c))
          row.values.emplace_back();
        else
          row.values.emplace_back(std::string(PQgetvalue(result, r, c),
                                              static_cast<size_t>(PQgetlength(result, r, c))));
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

  void script(std::string_view sql) override {
    // PQexec accepts several statements in one string, which PQexecParams refuses; the price is
    // that a script takes no parameters.
    PGresult* result = PQexec(conn_, std::string(sql).c_str());
    const ExecStatusType status = PQresultStatus(result);
    const std::string why =
        firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw Error("PostgreSQL: " + why);
  }

  void beginWrite() override { query("BEGIN", {}); }
  // This reads the state libpq last saw and sends nothing, so a connection the server has dropped
  // can look alive until a query fails on it.
  bool alive() override { return PQstatus(conn_) == CONNECTION_OK; }

 private:
  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> connectPostgres(const std::string& conninfo, std::string* shown) {
  auto c = std::make_unique<PostgresConnection>(conninfo);
  *shown = c->shown();
  return c;
}

}  // namespace board::db
