#pragma once

#include <vector>

#include "database/device.h"
#include "database/sql_statement.h"
#include "database/sqlite_connection.h"

class WrittenRows;

// The value of a device list's stream, made on the database worker. After a batch that
// inserted device rows, the file gives only the keys of the list, in its order (`keys`, the same
// filter and ordering as `rows`), and the rows come from the batch; when the batch's rows no
// longer stand for the file or do not cover the list, the rows are read as `rows` selects them.
std::vector<Device> readDeviceList(SqliteConnection& connection, const SqlQuery& rows,
                                   const SqlQuery& keys, const WrittenRows* written);
