/*
 * Generates nothing by itself: a user defines a macro with three parameters, passes its name as F,
 * and gets that macro's text once per row, from top to bottom. Inside such a macro,
 * TARVIK_IF_IN_UPDATE pastes the row's rule onto its own name, and the helper chosen this way
 * either hands the text back or drops it. Code for the whole record therefore uses the rows
 * directly, while code for updates wraps its text first. A rule's name is both a MergeRule member
 * and a helper's suffix, so both spellings must agree.
 */
#pragma once
// The one table of the settings fields: name, value type and update rule, in the record's fixed
// order. The record, the update record, both JSON forms, the file reader, the update reader and
// the merge are all generated from it, so their field lists cannot drift apart.
//
// F(name, type, rule): `type` is a type of settings_types.hpp, `rule` a MergeRule member;
// fields with the rule StoredOnly are not part of the update record.
#include "settings/settings_types.hpp"

// Each row but the last needs its closing backslash, and a `//` comment inside would swallow the
// rows after it, because lines are joined before comments are removed. Names become members that
// other code uses directly, such as `cache.live_stats_x`. Opt types can tell unset from zero,
// false or empty; plain maps and lists cannot. Window positions are signed because a monitor left
// of or above the primary one has negative coordinates, for example x = -1200. `saved_password`
// keeps its row although writes clear it: a password must first be read into the record before it
// can go to the keyring.
#define TARVIK_SETTINGS_FIELDS(F)                     \
  F(selected_leagues, FlagMap, Replace)               \
  F(favorite_games, IdList, Replace)                  \
  F(saved_username, OptText, Replace)                 \
  F(saved_password, OptText, Replace)                 \
  F(main_window, OptGeometry, Replace)                \
  F(login_window, OptGeometry, Replace)               \
  F(overlay_lines, OptU32, Replace)                   \
  F(overlay_commentary_size, OptU32, Replace)         \
  F(overlay_teams_size, OptU32, Replace)              \
  F(overlay_score_size, OptU32, Replace)              \
  F(overlay_clock_size, OptU32, Replace)              \
  F(overlay_added_size, OptU32, Replace)              \
  F(overlay_odds_size, OptU32, Replace)               \
  F(overlay_show_teams, OptFlag, Replace)             \
  F(overlay_always_on_top, OptFlag, Replace)          \
  F(overlay_show_score, OptFlag, Replace)             \
  F(overlay_show_clock, OptFlag, Replace)             \
  F(overlay_section_order, OptText, Replace)          \
  F(overlay_clock_show_half, OptFlag, Replace)        \
  F(overlay_comment_spacing, OptI32, Replace)         \
  F(overlay_icon_size, OptU32, Replace)               \
  F(overlay_time_size, OptU32, Replace)               \
  F(overlay_stats_size, OptU32, Replace)              \
  F(overlay_invert_layout, OptFlag, Replace)          \
  F(overlay_event_bg_opacity, OptF64, Replace)        \
  F(overlay_latest_scale, OptF64, Replace)            \
  F(icon_type, OptText, Replace)                      \
  F(overlay_teams_color, OptText, Replace)            \
  F(overlay_clock_color, OptText, Replace)            \
  F(overlay_score_color, OptText, Replace)            \
  F(overlay_odds_match_color, OptText, Replace)       \
  F(overlay_odds_wh_color, OptText, Replace)          \
  F(overlay_odds_ht_color, OptText, Replace)          \
  F(overlay_odds_ft_u_color, OptText, Replace)        \
  F(overlay_odds_ht_u_color, OptText, Replace)        \
  F(overlay_odds_fair_color, OptText, Replace)        \
  F(overlay_susp_border_color, OptText, Replace)      \
  F(overlay_odds_ng_color, OptText, Replace)          \
  F(overlay_commentary_color, OptText, Replace)       \
  F(overlay_commentary_time_color, OptText, Replace)  \
  F(event_colors, OptTextMap, Replace)                \
  F(event_color_opacity, OptF64, Replace)             \
  F(sound_selections, OptTextMap, Replace)            \
  F(enabled_sounds, OptFlag, Replace)                 \
  F(master_volume, OptF64, Replace)                   \
  F(commentary_show_odds, OptFlag, Replace)           \
  F(commentary_show_stats, OptFlag, Replace)          \
  F(commentary_team_sensitive, OptFlag, Replace)      \
  F(commentary_outward, OptFlag, Replace)             \
  F(commentary_show_odds_by_slot, FlagMap, PerKey)    \
  F(commentary_show_stats_by_slot, FlagMap, PerKey)   \
  F(commentary_stats_hidden, FlagMap, Replace)        \
  F(commentary_odds_preferences, OptJsonMap, Replace) \
  F(overlay_odds_position, OptText, PanelPosition)    \
  F(overlay_odds_expanded, OptFlag, Replace)          \
  F(odds_detached, OptFlag, Replace)                  \
  F(odds_follow_colors, OptFlag, Replace)             \
  F(odds_panel_font, OptU32, Replace)                 \
  F(odds_panel_opacity, OptF64, Replace)              \
  F(odds_panel_scale, OptF64, Replace)                \
  F(odds_static_color, OptText, Replace)              \
  F(odds_window_geom_by_slot, TextMap, StoredOnly)    \
  F(overlay_lock_height, OptFlag, Replace)            \
  F(overlay_min_height, OptU32, Replace)              \
  F(overlay_added_time_gap_seconds, OptU32, Replace)  \
  F(commentary_language, OptText, Language)           \
  F(language, OptText, Language)                      \
  F(selected_timezone, OptText, NonEmpty)             \
  F(browser_coords, TextMap, StoredOnly)              \
  F(browser_widths, U32Map, StoredOnly)               \
  F(browser_heights, U32Map, StoredOnly)              \
  F(browser_stats_coords, TextMap, StoredOnly)        \
  F(prediction_popup_x, OptI32, Replace)              \
  F(prediction_popup_y, OptI32, Replace)              \
  F(prediction_popup_width, OptU32, Replace)          \
  F(prediction_popup_height, OptU32, Replace)         \
  F(stats_window_x, OptI32, Replace)                  \
  F(stats_window_y, OptI32, Replace)                  \
  F(stats_window_width, OptU32, Replace)              \
  F(stats_window_height, OptU32, Replace)             \
  F(live_stats_x, OptI32, Replace)                    \
  F(live_stats_y, OptI32, Replace)                    \
  F(live_stats_width, OptU32, Replace)                \
  F(live_stats_height, OptU32, Replace)               \
  F(momentum_window_x, OptI32, Replace)               \
  F(momentum_window_y, OptI32, Replace)               \
  F(momentum_window_width, OptU32, Replace)           \
  F(momentum_window_height, OptU32, Replace)          \
  F(momentum_zoom, OptF64, Replace)                   \
  F(momentum_by_slot, SlotDataMap, StoredOnly)        \
  F(iso_bg_color, OptText, Replace)                   \
  F(iso_bg_opacity, OptF64, Replace)                  \
  F(iso_auto_height, OptFlag, Replace)                \
  F(iso_auto_width, OptFlag, Replace)                 \
  F(main_zoom, OptF64, StoredOnly)

// TARVIK_IF_IN_UPDATE(rule, text...) expands to the text for every field that updates carry.
#define TARVIK_IF_IN_UPDATE(rule, ...) TARVIK_IF_IN_UPDATE_##rule(__VA_ARGS__)
// The variadic form keeps commas in the wrapped text, so a declaration or call with several
// arguments passes through whole. A new MergeRule member used in the table needs its own helper
// here; without one the pasted name stays unexpanded and the build fails.
#define TARVIK_IF_IN_UPDATE_Replace(...) __VA_ARGS__
// Differs from Replace only at the merge. With {"1": true, "2": false} stored and {"2": true} in
// the update, PerKey gives {"1": true, "2": true}, where Replace would leave just {"2": true}.
#define TARVIK_IF_IN_UPDATE_PerKey(...) __VA_ARGS__
// The update carries any text here and the merge decides: "center" arrives in the update record
// but is not stored.
#define TARVIK_IF_IN_UPDATE_PanelPosition(...) __VA_ARGS__
// Applied to `commentary_language` and `language` separately, so one may be stored while the
// other, say "fr", is passed over.
#define TARVIK_IF_IN_UPDATE_Language(...) __VA_ARGS__
// An empty text still travels in the update; the merge then keeps the time zone already stored.
#define TARVIK_IF_IN_UPDATE_NonEmpty(...) __VA_ARGS__
// Expands to nothing, so generated update code never names a member that the update record lacks.
// For `main_zoom` the wrapped text vanishes, and a change has to come through a writer of the
// record itself, such as a `change` function given to `update_settings`.
#define TARVIK_IF_IN_UPDATE_StoredOnly(...)
