/*
 * Runs three query steps, each filling its own record, then serialises the records; members left
 * unfilled still appear, as empty texts or zeros.
 */
#include "system_info.h"

#include "system_info_json.h"
#include "wmi_queries.h"

namespace device_info {

std::string CollectSystemInfoJson(const sysinfo::Machine& machine, std::ostream& errors) {
  CpuInfo cpu;
  BaseboardInfo board;
  OsInfo os;
  QueryCpuInfo(machine, cpu, errors);
  QueryBaseboardInfo(machine, board, errors);
  QueryOsInfo(machine, os, errors);
  return WriteSystemInfoJson(cpu, board, os);
}

}  // namespace device_info
