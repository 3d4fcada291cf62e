#pragma once

#include "engine/db_engine.h"

// Stores "Food" and "MoarFood", so that statements can be tried at once, and answers their
// cross product, which a run shows before its first prompt. None of it passes through the
// command log.
Relation seedDemonstrationTables(DBEngine& engine);
