// The page's elements that the card does not show, hidden and kept hidden. Each one gets
// `display: none` with priority important in its own style: no rule of the page's style sheets
// outweighs that, and an inner frame without a box is neither drawn, nor laid out again when the
// window's size changes, nor slowed down by the engine as a frame out of sight is (a frame kept
// with a box outside the window has its timers run about once a second, which holds back what the
// scraper in it delivers). Only the element's own style can undo it; every change the page makes
// to the style attribute of a hidden element is answered at once, before the next paint (a
// mutation observer's answer comes before the engine draws again), so that the page cannot show a
// hidden part even for one frame.
import { guarded, setImportant } from './page.js';

// The elements hidden here; an element that the card takes into its own view leaves the set.
const hiddenParts = new WeakSet();
let styleWatch = null;

function hide(el) {
  setImportant(el, 'display', 'none');
}

// Hides the element again when the page changed its style; putting the hiding back is itself a
// change of the style attribute, which the next answer finds already in place.
function restoreHidden(records) {
  for (const record of records) {
    const el = record.target;
    if (hiddenParts.has(el)) guarded(() => hide(el));
  }
}

function watchStyle(el) {
  styleWatch ??= new MutationObserver(restoreHidden);
  styleWatch.observe(el, { attributes: true, attributeFilter: ['style'] });
}

// Hides one of the page's elements and keeps it hidden from then on.
export function hidePagePart(el) {
  hide(el);
  if (hiddenParts.has(el)) return;
  hiddenParts.add(el);
  watchStyle(el);
}

// An element that the card takes into its own view: no longer kept hidden here (the card decides
// from now on whether it shows).
export function releasePagePart(el) {
  hiddenParts.delete(el);
}

// An element that the card shows: no longer kept hidden, and its hiding taken away.
export function showPagePart(el) {
  releasePagePart(el);
  if (el.style && el.style.display === 'none') el.style.removeProperty('display');
}
