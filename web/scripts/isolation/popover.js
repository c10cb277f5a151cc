// The card's settings popover (the cog button): comments shown, background opacity, size of the
// newest comment, automatic height and width. Each control applies at once in this window and
// writes its one settings key; every key is one that an outside page may write. The popover's look
// is the card's style sheet's (frame-style.js); the card answers its controls before the page hears
// them (hand.js).
import {
  percentText, popoverLatestScaleValue, popoverLinesValue, popoverOpacityValue,
} from '../../lib/card-settings.mjs';
import { ownPart, ownPartOrNew } from '../card-nodes.js';
import { applyCommentLimit, applyLatestScale } from './card.js';
import { applyEventBg } from './events.js';
import { CHECKBOX_ROW_CLASS } from './frame-style.js';
import { answerOn, stopOn } from './hand.js';
import { putInBody } from './hidden-parts.js';
import {
  POPOVER_OPEN_ATTRIBUTE, createElement, guarded, popOpen, saveCache, setSwitch, setTextIfChanged,
} from './page.js';
import { applyAutoHeight, growForPop, shrinkAfterPop } from './window-size.js';

function popoverRow(labelText, control, valueId) {
  const row = createElement('label');
  row.appendChild(document.createTextNode(labelText));
  if (valueId) row.appendChild(ownPartOrNew(valueId, 'span'));
  row.appendChild(control);
  return row;
}

function popoverCheckbox(id, labelText, onChange) {
  const row = createElement('label');
  row.className = CHECKBOX_ROW_CLASS;
  const box = ownPartOrNew(id, 'input', (made) => {
    made.type = 'checkbox';
    answerOn(made, 'change', () => onChange(made.checked));
  });
  row.appendChild(box);
  row.appendChild(document.createTextNode(labelText));
  return row;
}

function popoverSlider(id, min, max, step, onInput) {
  return ownPartOrNew(id, 'input', (slider) => {
    slider.type = 'range';
    slider.min = String(min);
    slider.max = String(max);
    slider.step = String(step);
    answerOn(slider, 'input', () => onInput(slider.value));
  });
}

function settingsPop() {
  const held = ownPart('__iso_pop');
  if (held) {
    if (held.parentNode !== document.body) putInBody(held);
    return held;
  }
  const pop = ownPartOrNew('__iso_pop', 'div', stopOn);
  pop.appendChild(popoverRow('Comments shown: ', popoverSlider('__iso_lines', 3, 50, 1, (value) => {
    const n = popoverLinesValue(value);
    window.__isoLines = n;
    setTextIfChanged(ownPart('__iso_lines_val'), String(n));
    guarded(applyCommentLimit);
    saveCache('overlay_lines', n);
  }), '__iso_lines_val'));
  pop.appendChild(popoverRow('Background opacity: ', popoverSlider('__iso_op', 0, 100, 1, (value) => {
    const o = popoverOpacityValue(value);
    window.__isoOpacity = o;
    setTextIfChanged(ownPart('__iso_op_val'), percentText(o));
    guarded(applyEventBg);
    saveCache('iso_bg_opacity', o);
  }), '__iso_op_val'));
  pop.appendChild(popoverRow('Last comment size: ', popoverSlider('__iso_latest', 100, 220, 5, (value) => {
    const s = popoverLatestScaleValue(value);
    window.__isoLatestScale = s;
    setTextIfChanged(ownPart('__iso_latest_val'), percentText(s));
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
  if (!ownPart('__iso_pop')) return;
  const lines = window.__isoLines || 10;
  const opacity = window.__isoOpacity === undefined || window.__isoOpacity === null ? 1 : window.__isoOpacity;
  const scale = window.__isoLatestScale === undefined || window.__isoLatestScale === null ? 1 : window.__isoLatestScale;
  const set = (id, value) => {
    const input = ownPart(id);
    if (input && input.value !== value) input.value = value;
  };
  set('__iso_lines', String(lines));
  set('__iso_op', String(Math.round(opacity * 100)));
  set('__iso_latest', String(Math.round(scale * 100)));
  setTextIfChanged(ownPart('__iso_lines_val'), String(lines));
  setTextIfChanged(ownPart('__iso_op_val'), percentText(opacity));
  setTextIfChanged(ownPart('__iso_latest_val'), percentText(scale));
  const autoHeight = ownPart('__iso_autoh');
  if (autoHeight) autoHeight.checked = window.__isoAutoHeight === true;
  const autoWidth = ownPart('__iso_autow');
  if (autoWidth) autoWidth.checked = window.__isoAutoWidth !== false;
}

export function toggleSettings() {
  if (!document.body) return;
  if (popOpen()) {
    setSwitch(ownPart('__iso_pop'), POPOVER_OPEN_ATTRIBUTE, false);
    shrinkAfterPop();
    return;
  }
  const pop = settingsPop();
  syncSettings();
  setSwitch(pop, POPOVER_OPEN_ATTRIBUTE, true);
  growForPop(pop);
}
