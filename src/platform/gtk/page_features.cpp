#include "platform/gtk/page_features.hpp"

namespace tarvik::platform::gtk {

void turn_off_view_transitions(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (g_strcmp0(id, "ViewTransitions") == 0 || g_strcmp0(id, "CrossDocumentViewTransitions") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace tarvik::platform::gtk
