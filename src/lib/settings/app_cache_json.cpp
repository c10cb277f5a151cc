/*
 * Turns a settings record into JSON text by walking the field table once and choosing a
 * write_value overload from each member's C++ type. write_record opens the object, writes each
 * field's key and value in table order, and takes the finished text from the writer; the two
 * public functions differ only in the pretty flag. Containers and optionals call write_value again
 * for what they hold, so nested values follow the same rules as top-level ones.
 */
#include "settings/app_cache_json.hpp"

#include "settings/json_text_writer.hpp"

namespace tarvik::settings {
namespace {

// One writer per value type: a member's text depends only on its key, its type and its value.
void write_value(JsonTextWriter& w, const MainWindowGeometry& g);
void write_value(JsonTextWriter& w, const MomentumSlotData& m);
void write_value(JsonTextWriter& w, const IdList& list);
// Must be declared before the optional template: these overloads live in an unnamed namespace, so
// a template finds only those visible where it is defined.
template <class V>
void write_value(JsonTextWriter& w, const std::map<std::string, V>& map);

void write_value(JsonTextWriter& w, bool v) { w.boolean(v); }
void write_value(JsonTextWriter& w, const std::string& v) { w.text(v); }
void write_value(JsonTextWriter& w, uint32_t v) { w.unsigned_integer(v); }
void write_value(JsonTextWriter& w, int32_t v) { w.integer(v); }
void write_value(JsonTextWriter& w, int64_t v) { w.integer(v); }
void write_value(JsonTextWriter& w, double v) { w.floating(v); }
void write_value(JsonTextWriter& w, const Json& v) { w.json(v); }

template <class T>
void write_value(JsonTextWriter& w, const std::optional<T>& v) {
  if (v)
    write_value(w, *v);
  else
    w.null();
}

void write_value(JsonTextWriter& w, const MainWindowGeometry& g) {
  w.begin_object();
  w.key("x");
  w.integer(g.x);
  w.key("y");
  w.integer(g.y);
  w.key("width");
  w.unsigned_integer(g.width);
  w.key("height");
  w.unsigned_integer(g.height);
  w.end_object();
}

void write_value(JsonTextWriter& w, const MomentumSlotData& m) {
  w.begin_object();
  w.key("x");
  // These members go through write_value rather than a fixed writer call, so an absent zoom is
  // written as null.
  write_value(w, m.x);
  w.key("y");
  write_value(w, m.y);
  w.key("width");
  write_value(w, m.width);
  w.key("height");
  write_value(w, m.height);
  w.key("zoom");
  write_value(w, m.zoom);
  w.end_object();
}

void write_value(JsonTextWriter& w, const IdList& list) {
  w.begin_array();
  for (int64_t id : list) {
    w.element();
    write_value(w, id);
  }
  w.end_array();
}

template <class V>
void write_value(JsonTextWriter& w, const std::map<std::string, V>& map) {
  w.begin_object();
  // std::map iterates in the byte order of its keys, so equal maps give equal text, and slot "10"
  // comes before slot "2".
  for (const auto& [name, value] : map) {
    w.key(name);
    write_value(w, value);
  }
  w.end_object();
}

std::string write_record(const AppCache& record, bool pretty) {
  JsonTextWriter w(pretty);
  w.begin_object();
#define TARVIK_WRITE_MEMBER(name, type, rule) \
  w.key(#name);                               \
  write_value(w, record.name);
  TARVIK_SETTINGS_FIELDS(TARVIK_WRITE_MEMBER)
#undef TARVIK_WRITE_MEMBER
  w.end_object();
  return w.take();
}

}  // namespace

std::string app_cache_to_json_pretty(const AppCache& record) { return write_record(record, true); }
std::string app_cache_to_json_compact(const AppCache& record) { return write_record(record, false); }

}  // namespace tarvik::settings
