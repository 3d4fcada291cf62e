/*
 * Stores two small tables, written out column by column, then fetches both by name and answers
 * their cross product: three tuples by two, so six.
 */
#include "app/demo_tables.h"

#include <initializer_list>
#include <string_view>

namespace {

// The n-th values of a table's columns together make its n-th tuple, so the lists given for one
// table need the same length.
Attribute column(const char* name, bool key, std::initializer_list<std::string_view> values) {
  Attribute attribute(name, "VARCHAR(20)", key);
  for (std::string_view value : values) attribute.addCell(value);
  return attribute;
}

}  // namespace

Relation seedDemonstrationTables(DBEngine& engine) {
  engine.createTable("Food", {column("Breakfast", true, {"Pancakes", "Waffles", "Biscuits"}),
                              column("Lunch", false, {"Turkey Sandwich", "Caesar Salad", "Pizza"}),
                              column("Dinner", false, {"Steak", "Shrimp", "Ribs"})});
  engine.createTable("MoarFood",
                     {column("Dessert", true, {"IceCreamSundae", "ChocolateBar"}),
                      column("MidnightSnack", false, {"HummusandCarrots", "PotatoChips"})});
  Relation food = engine.getTableFromName("Food");
  Relation moarFood = engine.getTableFromName("MoarFood");
  return engine.crossProduct(food, moarFood);
}
