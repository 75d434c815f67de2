// The services a gaming PC can do without while a game runs, and the rules for stopping them:
// the fixed table, the entries added from the service tweaks, the per-user templates and how
// the answers for one entry add up. Free of Windows calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "boost/closing.h"

namespace boost {

// One group of services stopped together.
struct boostService {
  std::vector<std::string> Names;  // never sent to the page
  std::string id;                  // the first of the names; the key the page uses
  std::string label;
  std::string desc;
  std::string impact;  // what stops working meanwhile; empty when nothing noticeable does
  std::string tweak;   // the service tweak that keeps them off; may be empty
};
TESSARUNE_RECORD(boostService, id, label, desc, impact, tweak)

// An entry of the table whose services are installed here, as the page lists it before a boost.
struct unneededService : boostService {
  bool running = false;  // at least one of its services (or a per-user instance) runs now
};
TESSARUNE_RECORD(unneededService, id, label, desc, impact, tweak, running)

// One row of the "stopServices" result.
struct serviceResult {
  std::string label;
  std::string status;  // "missing", "notRunning", "stopped" or "failed"
  std::string error;   // left out when empty
  bool keptOff = false;
};

template <class BasicJsonType>
inline void to_json(BasicJsonType& j, const serviceResult& r) {
  j = BasicJsonType::object();
  j["label"] = r.label;
  j["status"] = r.status;
  if (!r.error.empty()) j["error"] = r.error;
  j["keptOff"] = r.keptOff;
}

inline base::Error decodeInto(const base::Json& raw, serviceResult& r) {
  if (raw.is_null()) return {};
  if (!raw.is_object()) return base::typeMismatch("an object", raw);
  if (base::Error e = base::decodeField(raw, "label", r.label)) return e;
  if (base::Error e = base::decodeField(raw, "status", r.status)) return e;
  if (base::Error e = base::decodeField(raw, "error", r.error)) return e;
  return base::decodeField(raw, "keptOff", r.keptOff);
}

struct servicesReport {
  std::vector<serviceResult> results;
  int stopped = 0;
  int keptOff = 0;
  int64_t ramFreed = 0;
  int processesBefore = 0;
  int processesAfter = 0;
  killReport killed;
};
TESSARUNE_RECORD(servicesReport, results, stopped, keptOff, ramFreed, processesBefore,
                 processesAfter, killed)

// The fixed part of the table, in its order.
const std::vector<boostService>& fixedBoostServices();

// What a service tweak contributes: its texts and the services its changes disable.
struct serviceTweakInfo {
  std::string id;
  std::string name;
  std::string desc;
  std::string note;
  std::vector<std::string> services;
};
// The fixed table followed by one entry per service tweak that names services no earlier
// entry holds (ignoring case), made of those new names only.
std::vector<boostService> withDerivedEntries(const std::vector<serviceTweakInfo>& tweaks);

// Whether the name is one of the per-user templates whose instances run as name + "_" + suffix.
bool isUserTemplate(const std::string& name);
// The name itself and, for a per-user template, every listed service named like its
// instances (template + "_", ignoring case), in listing order.
std::vector<std::string> expandTemplate(const std::string& name,
                                        const std::vector<std::string>& listed);

// The services of the chosen entries, in table order: each entry's names, a per-user template
// followed by its listed instances, each with the entry it belongs to.
struct stopPlan {
  std::vector<std::string> names;
  std::vector<const boostService*> owners;
};
stopPlan planStops(const std::vector<boostService>& table,
                   const std::function<bool(const boostService&)>& chosen,
                   const std::vector<std::string>& listed);

// Whether the service is one of the table's, or an instance of one of its per-user templates:
// only such services are ever started again from a saved session.
bool inBoostTable(const std::vector<boostService>& table, const std::string& name);

// The answer of stopping one service.
struct stopAnswer {
  std::string status;  // "missing", "notRunning", "stopped" or "failed"
  std::string error;   // set for "failed" only
  bool asked = false;  // the service accepted the stop request (stopped, or still stopping)
};
// Adds one answer to an entry's merged answer: the higher rank wins (missing, notRunning,
// stopped, failed), and among equal ranks the earlier answer and its text stay. The merge
// starts from {"missing", ""}.
void mergeAnswer(stopAnswer& merged, const stopAnswer& next);

// The services that are stopped one after another: each chain holds the positions of names
// (in their order) that depend on one another, directly or through other services, or that
// name the same service; chains come in the order of their first name. Different chains may
// stop at the same time. `dependsOn` answers the services a service depends on; a service
// needed by several names does not tie them together.
using dependencyLookup = std::function<std::vector<std::string>(const std::string& name)>;
std::vector<std::vector<size_t>> stopChains(const std::vector<std::string>& names,
                                            const dependencyLookup& dependsOn);

}  // namespace boost
