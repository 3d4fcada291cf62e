#pragma once

#include "engine/db_engine.h"

// Stores "Food" and "MoarFood", so that statements can be tried at once, and prints their
// cross product. None of it passes through the command log.
void seedDemonstrationTables(DBEngine& engine);
