// The page's texts in the app language.
import { appLanguageOf, eventDisplayName, translateText } from '../../lib/texts.mjs';
import { byId, el, page, setAppLanguage, tr } from './state.js';

// Text keys of the theme select's options.
const THEME_TEXT_KEYS = Object.freeze({
  default: 'themeDefault', contrast: 'themeContrast', ocean: 'themeOcean', neon: 'themeNeon', sunset: 'themeSunset',
  mono: 'themeMono', custom: 'themeCustom',
});

export function applyAppLanguage(lang) {
  setAppLanguage(appLanguageOf(lang));
  document.documentElement.lang = page.appLanguage;
  for (const node of document.querySelectorAll('[data-i18n]')) {
    const text = translateText(page.appLanguage, node.dataset.i18n);
    if (text !== undefined) node.textContent = text;
  }
  // the note keeps its colour in a code box
  const note = byId('evTransparencyNote');
  const noteText = tr('evTransparencyNote');
  const at = noteText.indexOf('#00143c');
  if (at === -1) note.replaceChildren(noteText);
  else note.replaceChildren(noteText.slice(0, at), el('code', { text: '#00143c' }), noteText.slice(at + 7));

  byId('searchInput').placeholder = tr('searchPlaceholder');
  byId('favSearchInput').placeholder = tr('searchFavPlaceholder');
  for (const row of document.querySelectorAll('#evSndColorList .ev-row')) {
    row.querySelector('.ev-name').textContent = eventDisplayName(row.dataset.key, page.appLanguage);
  }
  for (const option of document.querySelectorAll('#evSndColorList option[value="None"]')) option.textContent = tr('none');
  for (const option of byId('settingColorTheme').options) {
    const key = THEME_TEXT_KEYS[option.value];
    if (key) option.textContent = tr(key);
  }
}
