/*
 * Holds the SQL of the schema and applies it to a freshly opened connection. The version stored in
 * the file decides the path: 0 builds everything in one transaction, the current version needs
 * only the connection's settings, and any other is refused before a write.
 */
#include "database/database_schema.h"

#include <sqlite3.h>

#include "database/database_error.h"
#include "database/device_groups_table.h"
#include "database/devices_table.h"
#include "database/sqlite_connection.h"

namespace database_schema {

const QString createDevicesTable = QStringLiteral(
    R"(CREATE TABLE "devices" ("id" INTEGER NOT NULL,"userId" INTEGER,"authorizedId" INTEGER,)"
    R"("name" TEXT,"code" TEXT,"groupId" INTEGER,"type" TEXT,"spuId" TEXT,"skuId" INTEGER,)"
    R"("cloudId" TEXT,"uphoneId" INTEGER,"accessType" INTEGER,"isAuthorizedOperate" INTEGER,)"
    R"("seconds" INTEGER,"endTime" TEXT,"mark" TEXT,"sort" INTEGER,"categoryCode" TEXT,)"
    R"("supplierCode" TEXT,"aliasSupplierCode" TEXT,"orderId" INTEGER,"orderDetailId" INTEGER,)"
    R"("authType" INTEGER,"freezeStatus" INTEGER,"cloudStatus" INTEGER,"uuid" TEXT,)"
    R"("nickName" TEXT,"cityId" INTEGER,"hasRoot" INTEGER,"now" TEXT,"categoryId" INTEGER,)"
    R"("endDateSort" INTEGER,"connect" INTEGER,"icon" TEXT,"channel" TEXT,"serial" TEXT,)"
    R"("screen" TEXT,"serveIp" TEXT,"serverUrl" TEXT,"brixCloudPhoneDisplay" TEXT,"price" REAL,)"
    R"("isMacro" INTEGER,"isBindIp" INTEGER,"shiftTime" TEXT,PRIMARY KEY ("id")))");

// NOCASE folds ASCII letters only, and SQLite can use the index for sorting or comparing names
// only under that same collation.
const QString idxDvsName =
    QStringLiteral(R"(CREATE INDEX "idx-dvs-name" ON devices (name COLLATE NOCASE ASC))");
const QString idxGrpName =
    QStringLiteral(R"(CREATE INDEX "idx-grp-name" ON device_groups (name COLLATE NOCASE ASC))");

// Each index follows its table, because CREATE INDEX fails on a table that does not exist yet.
QStringList allSchemaEntities() {
  return {DeviceGroups().createStatement(), idxGrpName, Devices().createStatement(), idxDvsName};
}

void migration(SqliteConnection& connection) {
  // SQLite reports 0 for a file whose user_version was never set, which is how a new file is
  // recognised.
  const qint64 version = connection.queryInteger(QStringLiteral("PRAGMA user_version;"));
  if (version != 0 && version != schemaVersion) {
    throw DatabaseException(SQLITE_ERROR,
                            QStringLiteral("the device database %1 has schema version %2; "
                                           "only version %3 can be opened")
                                .arg(connection.path())
                                .arg(version)
                                .arg(schemaVersion));
  }
  // Ignored inside a transaction; changes nothing that the tables hold. The journal mode stays
  // SQLite's default: an existing file's header is left as it is, with no "-wal" or "-shm".
  connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  // Foreign key enforcement is a setting of the connection, not of the file, so a file already on
  // the schema returns only after it is turned on.
  if (version != 0) return;

  // user_version is part of the transaction: if a statement throws before the commit, the file
  // stays at 0 and the next opening builds the schema from the start.
  SqliteTransaction transaction(connection);
  for (const QString& statement : allSchemaEntities()) connection.execute(statement);
  // Dropping the table drops its index too, so idxDvsName can run a second time below without a
  // name clash.
  connection.execute(QStringLiteral(R"(DROP TABLE IF EXISTS "devices")"));
  connection.execute(createDevicesTable);
  connection.execute(idxDvsName);
  connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
  transaction.commit();
}

}  // namespace database_schema
