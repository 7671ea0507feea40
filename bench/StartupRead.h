// The start-up's read of the placement files as the program does it, for the goal benchmarks that time it:
// the reload's reading (with the stands' airport-code check) and quadtree, then the SimObjects map and the
// model check, each step's CPU time apart.
#pragma once

#include "bench/GoalReport.h"

#include "objects/EnviroDataProbe.h"
#include "objects/SimObject.h"
#include "objects/SimObjectList.h"
#include "scenery/QuadTree.h"
#include "scenery/SceneryFileRegistry.h"
#include "scenery/SimObjectsFolderManager.h"

#include <log4cpp/Category.hh>

#include <sys/resource.h>

#include <cstdint>
#include <memory>

namespace bench {

inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct StartupRead {
    double files = 0.0;  // CPU seconds: the placement files into the lists and the airport-code check
    double quadTree = 0.0;
    double simObjectsMap = 0.0;
    double modelCheck = 0.0;
    long pageFaults = 0;  // of the four steps
    int32_t objects = 0;
    int32_t probes = 0;
    int32_t zones = 0;
    int32_t missingModels = 0;

    double Seconds() const { return files + quadTree + simObjectsMap + modelCheck; }
};

inline int32_t CountMissingModels(const SimObjectList& objects)
{
    int32_t missing = 0;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        const SimObject* object = objects.At(i);
        for (int32_t m = 0; m < object->GetModelCount(); ++m) {
            if (object->GetModel(m)->SimTitle() == SimObjectsFolderManager::kMissingObjectTitle) ++missing;
        }
    }
    return missing;
}

// Reads the machine root's world once. Meant for a child process that ends after it: what the lists hold
// is left to the end of the process, as the program leaves it.
inline StartupRead ReadAsStartUp()
{
    SceneryFileRegistry registry;
    registry.SetSimPlatform("P3Dv4");
    auto objects = std::make_unique<SimObjectList>();
    auto probes = std::make_unique<EnviroDataProbeList>();
    auto zones = std::make_unique<ProtectionZoneList>();
    auto tree = std::make_unique<QuadTree>(QuadTree::WorldBox());
    SimObjectsFolderManager folders(log4cpp::Category::getInstance("VELK.FOLDERMANAGER"), nullptr);
    folders.SetSimPlatform("P3Dv4");

    StartupRead out;
    const long faults = MinorFaults();
    const double t0 = CpuSeconds();
    registry.FindXmlFiles();
    registry.BuildListsFromXml(0, *objects, *probes, zones.get());
    registry.WarnStrayStandAirports();
    const double t1 = CpuSeconds();
    for (int32_t i = 0; i < objects->Count(); ++i) {
        SimObject* object = objects->At(i);
        tree->Insert({object->GetLatitude(), object->GetLongitude(), object->GetGroupIndex(), object});
    }
    const double t2 = CpuSeconds();
    folders.BuildSimObjectsMap();
    const double t3 = CpuSeconds();
    folders.CheckModels(*objects);
    const double t4 = CpuSeconds();

    out.pageFaults = MinorFaults() - faults;
    out.files = t1 - t0;
    out.quadTree = t2 - t1;
    out.simObjectsMap = t3 - t2;
    out.modelCheck = t4 - t3;
    out.objects = objects->Count();
    out.probes = probes->Count();
    out.zones = zones->Count();
    out.missingModels = CountMissingModels(*objects);
    objects.release();
    probes.release();
    zones.release();
    tree.release();
    return out;
}

}  // namespace bench
