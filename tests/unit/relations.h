/*
 * Builds relations for tests and reads them back as tuples. makeRelation() sets up empty columns
 * and then fills them through insertTuple(), tuplesOf() turns a relation into a list that can be
 * compared with ==, and the two food tables come with fixed contents.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "table/relation.h"

// A relation of VARCHAR columns, filled tuple by tuple.
inline Relation makeRelation(const std::string& name, std::initializer_list<std::string> columns,
                             const std::vector<Tuple>& tuples = {}) {
  std::vector<Attribute> attributes;
  for (const std::string& column : columns) attributes.emplace_back(column, "VARCHAR", false, 8);
  Relation relation(name, std::move(attributes));
  // A tuple whose length differs from the number of columns is not added: insertTuple() prints a
  // message and the relation stays shorter than asked.
  for (const Tuple& tuple : tuples) relation.insertTuple(tuple);
  return relation;
}

// A prefix followed by a number, e.g. "c7".
inline std::string numbered(std::string_view prefix, long long number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

// Reads tuples 0 to tupleCount() - 1 in order, as copies that later changes to the relation do not
// touch. The columns should be equally long, since a tuple takes one value from each.
inline std::vector<Tuple> tuplesOf(const Relation& relation) {
  std::vector<Tuple> tuples;
  for (std::size_t i = 0; i < relation.tupleCount(); ++i)
    tuples.push_back(relation.getTuple(static_cast<std::int32_t>(i)));
  return tuples;
}

// The two tables every run starts with, built column by column as the program builds them.
inline Relation foodTable() {
  Attribute breakfast("Breakfast", "VARCHAR(20)", true);
  Attribute lunch("Lunch", "VARCHAR(20)", false);
  Attribute dinner("Dinner", "VARCHAR(20)", false);
  // Values at the same position form a tuple, so the three lists must stay equally long: the first
  // tuple is Pancakes, Turkey Sandwich, Steak.
  for (const char* v : {"Pancakes", "Waffles", "Biscuits"}) breakfast.addCell(v);
  for (const char* v : {"Turkey Sandwich", "Caesar Salad", "Pizza"}) lunch.addCell(v);
  for (const char* v : {"Steak", "Shrimp", "Ribs"}) dinner.addCell(v);
  return Relation("Food", {breakfast, lunch, dinner});
}

// Two tuples of two columns, with Dessert as the key.
inline Relation moarFoodTable() {
  Attribute dessert("Dessert", "VARCHAR(20)", true);
  Attribute snack("MidnightSnack", "VARCHAR(20)", false);
  for (const char* v : {"IceCreamSundae", "ChocolateBar"}) dessert.addCell(v);
  for (const char* v : {"HummusandCarrots", "PotatoChips"}) snack.addCell(v);
  return Relation("MoarFood", {dessert, snack});
}
