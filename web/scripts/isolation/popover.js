// The card's settings popover (the cog button): comments shown, background opacity, size of the
// newest comment, automatic height and width. Each control applies at once in this window and
// writes its one settings key; every key is one that an outside page may write.
import {
  percentText, popoverLatestScaleValue, popoverLinesValue, popoverOpacityValue,
} from '../../lib/card-settings.mjs';
import { CARD_FONT } from './guard-style.js';
import { applyCommentLimit, applyLatestScale } from './card.js';
import { applyEventBg } from './events.js';
import { putInBody } from './hidden-parts.js';
import { byId, createElement, guarded, importantStyle, popOpen, saveCache, setTextIfChanged } from './page.js';
import { applyAutoHeight, growForPop, shrinkAfterPop } from './window-size.js';

function popoverRow(labelText, control, valueId) {
  const row = createElement('label', null, importantStyle([['display', 'block'], ['margin', '0 0 8px 0'],
    ['font-size', '11px'], ['color', '#aebbd6']]));
  row.appendChild(document.createTextNode(labelText));
  if (valueId) row.appendChild(createElement('span', valueId));
  control.style.cssText = importantStyle([['display', 'block'], ['width', '100%'], ['margin', '4px 0 0 0'],
    ['accent-color', '#ffca18']]);
  row.appendChild(control);
  return row;
}

function popoverCheckbox(id, labelText, onChange) {
  const row = createElement('label', null, importantStyle([['display', 'flex'], ['align-items', 'center'], ['gap', '6px'],
    ['margin', '0 0 6px 0'], ['font-size', '11px'], ['color', '#aebbd6']]));
  const box = createElement('input', id, importantStyle([['accent-color', '#ffca18'], ['margin', '0']]));
  box.type = 'checkbox';
  box.addEventListener('change', () => onChange(box.checked));
  row.appendChild(box);
  row.appendChild(document.createTextNode(labelText));
  return row;
}

function popoverSlider(id, min, max, step, onInput) {
  const slider = document.createElement('input');
  slider.id = id;
  slider.type = 'range';
  slider.min = String(min);
  slider.max = String(max);
  slider.step = String(step);
  slider.addEventListener('input', () => onInput(slider.value));
  return slider;
}

function settingsPop() {
  let pop = byId('__iso_pop');
  if (pop) return pop;
  pop = createElement('div', '__iso_pop', importantStyle([
    ['position', 'fixed'], ['top', '34px'], ['right', '6px'], ['z-index', '2147483647'], ['background', 'rgba(10,22,48,.98)'],
    ['border', '1px solid rgba(120,150,210,.35)'], ['border-radius', '8px'], ['padding', '10px 12px'], ['width', '184px'],
    ['max-width', 'calc(100vw - 12px)'], ['max-height', 'calc(100vh - 40px)'], ['overflow-y', 'auto'],
    ['overscroll-behavior', 'contain'], ['box-sizing', 'border-box'], ['color', '#dfe6f2'], ['font-weight', '500'],
    ['font-size', '12px'], ['font-family', CARD_FONT], ['box-shadow', '0 8px 28px rgba(0,0,0,.55)'], ['text-align', 'left'],
  ]));
  pop.style.setProperty('display', 'none', 'important');
  pop.appendChild(popoverRow('Comments shown: ', popoverSlider('__iso_lines', 3, 50, 1, (value) => {
    const n = popoverLinesValue(value);
    window.__isoLines = n;
    setTextIfChanged(byId('__iso_lines_val'), String(n));
    guarded(applyCommentLimit);
    saveCache('overlay_lines', n);
  }), '__iso_lines_val'));
  pop.appendChild(popoverRow('Background opacity: ', popoverSlider('__iso_op', 0, 100, 1, (value) => {
    const o = popoverOpacityValue(value);
    window.__isoOpacity = o;
    setTextIfChanged(byId('__iso_op_val'), percentText(o));
    guarded(applyEventBg);
    saveCache('iso_bg_opacity', o);
  }), '__iso_op_val'));
  pop.appendChild(popoverRow('Last comment size: ', popoverSlider('__iso_latest', 100, 220, 5, (value) => {
    const s = popoverLatestScaleValue(value);
    window.__isoLatestScale = s;
    setTextIfChanged(byId('__iso_latest_val'), percentText(s));
    guarded(applyLatestScale);
    saveCache('overlay_latest_scale', s);
  }), '__iso_latest_val'));
  pop.appendChild(popoverCheckbox('__iso_autoh', 'Auto-fit height to content', (on) => {
    window.__isoAutoHeight = on;
    saveCache('iso_auto_height', on);
    if (on) guarded(applyAutoHeight);
  }));
  pop.appendChild(popoverCheckbox('__iso_autow', 'Auto-widen to fit long comments', (on) => {
    window.__isoAutoWidth = on;
    if (on) window.__isoUserW = false;
    saveCache('iso_auto_width', on);
  }));
  putInBody(pop);
  return pop;
}

// The controls show the current values.
export function syncSettings() {
  if (!byId('__iso_pop')) return;
  const lines = window.__isoLines || 10;
  const opacity = window.__isoOpacity === undefined || window.__isoOpacity === null ? 1 : window.__isoOpacity;
  const scale = window.__isoLatestScale === undefined || window.__isoLatestScale === null ? 1 : window.__isoLatestScale;
  const set = (id, value) => {
    const input = byId(id);
    if (input && input.value !== value) input.value = value;
  };
  set('__iso_lines', String(lines));
  set('__iso_op', String(Math.round(opacity * 100)));
  set('__iso_latest', String(Math.round(scale * 100)));
  setTextIfChanged(byId('__iso_lines_val'), String(lines));
  setTextIfChanged(byId('__iso_op_val'), percentText(opacity));
  setTextIfChanged(byId('__iso_latest_val'), percentText(scale));
  const autoHeight = byId('__iso_autoh');
  if (autoHeight) autoHeight.checked = window.__isoAutoHeight === true;
  const autoWidth = byId('__iso_autow');
  if (autoWidth) autoWidth.checked = window.__isoAutoWidth !== false;
}

export function toggleSettings() {
  if (!document.body) return;
  if (popOpen()) {
    byId('__iso_pop').style.setProperty('display', 'none', 'important');
    shrinkAfterPop();
    return;
  }
  const pop = settingsPop();
  syncSettings();
  pop.style.setProperty('display', 'block', 'important');
  growForPop(pop);
}
