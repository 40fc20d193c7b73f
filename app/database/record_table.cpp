/*
 * Builds a CREATE TABLE statement from quoted column names with their types and optional
 * constraints, followed by the table constraints exactly as given.
 */
#include "database/record_table.h"

QString createTableStatement(const QString& table, const std::vector<ColumnDefinition>& columns,
                             const QStringList& constraints) {
  QStringList parts;
  for (const auto& column : columns) {
    QString definition =
        QStringLiteral("\"%1\" %2").arg(QLatin1String(column.name), QLatin1String(column.type));
    if (column.constraint[0] != '\0')
      definition += QLatin1Char(' ') + QLatin1String(column.constraint);
    parts.append(definition);
  }
  parts.append(constraints);
  // Both places are filled in one pass, so a "%1" inside a definition stays untouched.
  return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
      .arg(table, parts.join(QStringLiteral(", ")));
}
