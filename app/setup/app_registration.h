#pragma once
// The app's routes and lazily made shared objects: every area's registration,
// called in one fixed sequence so the route table has the same order on each run.
#include <QString>
#include <optional>

class Navigator;
class Registry;

/// Adds every area's routes to the navigator, in the table's order.
void registerAppRoutes(Navigator &navigator);
/// Registers every area's lazily made objects. `storedUserRecord`: see registerDriveObjects.
void registerAppObjects(Registry &registry, std::optional<QString> storedUserRecord);
