#pragma once

#include <QString>
#include <QStringList>

class SqliteConnection;

// The schema of the device database (version 3) and the steps that open a file on it.
namespace database_schema {

constexpr int schemaVersion = 3;

// The stored form of "devices", byte for byte.
extern const QString createDevicesTable;
extern const QString idxDvsName;  // CREATE INDEX "idx-dvs-name" ...
extern const QString idxGrpName;  // CREATE INDEX "idx-grp-name" ...

// The creation statements of a new file, in order: "device_groups", "idx-grp-name", the first
// form of "devices" and "idx-dvs-name".
QStringList allSchemaEntities();

// Brings an opened file to the schema, or fails leaving it unchanged:
// - reads user_version (0 is a new file);
// - any version but 0 and 3 fails (DatabaseException), with nothing written;
// - turns foreign keys on (the journal mode stays SQLite's default, a rollback journal);
// - on a new file, in one transaction: the entities above, then "devices" dropped and created
//   again from createDevicesTable (with "idx-dvs-name" again), then user_version 3.
void migration(SqliteConnection& connection);

}  // namespace database_schema
