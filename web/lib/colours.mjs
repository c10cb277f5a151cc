// Colour checks and the event tint of the card's backdrop.
import { clampNumber, isFiniteNumber } from './own.mjs';

// Hexadecimal colour forms that CSS understands: #rgb, #rgba, #rrggbb, #rrggbbaa.
export const CSS_HEX_COLOUR = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

// A colour from the settings, checked before it can reach a style sheet or a
// style property: a CSS hex colour with or without its "#" is answered with
// the "#"; anything else (other text, markup, "red;}body{...", numbers,
// null) gives `fallback`, which may be null when the caller then sets nothing.
export function checkedColour(value, fallback = null) {
  if (typeof value !== 'string') return fallback;
  const text = value.trim();
  const withHash = text.startsWith('#') ? text : '#' + text;
  return CSS_HEX_COLOUR.test(withHash) ? withHash : fallback;
}

// The colour text of an event row's hex field as the games panel reads it:
// six hex digits give "#" and those digits, three give each digit doubled;
// anything else gives null.
export function toHex(text) {
  if (typeof text !== 'string') return null;
  const t = text.trim().replace(/^#/, '');
  if (/^[0-9a-fA-F]{6}$/.test(t)) return '#' + t;
  if (/^[0-9a-fA-F]{3}$/.test(t)) return '#' + t[0] + t[0] + t[1] + t[1] + t[2] + t[2];
  return null;
}

// A colour stored in the settings as the games panel restores it into a
// colour row: 3 to 8 hex digits gain a leading "#", "#" and 3 to 8 hex digits
// stay as they are. Other text is answered unchanged when `keepOther` is true
// (the display colour rows), else null (the event rows).
export function restoredColourText(value, keepOther = false) {
  if (typeof value !== 'string' || value === '') return null;
  if (/^[0-9a-fA-F]{3,8}$/.test(value)) return '#' + value;
  if (/^#[0-9a-fA-F]{3,8}$/.test(value)) return value;
  return keepOther ? value : null;
}

// The colour that the event colour popover opens with: the row's well value
// when it begins with "#", else the row's hex text (with "#" put in front),
// else the no-colour value; anything but "#" and 3 or 6 hex digits becomes
// the no-colour value.
export function colourPopoverStart(wellValue, hexText) {
  let start = '#00143c';
  if (typeof wellValue === 'string' && wellValue.startsWith('#')) start = wellValue;
  else if (typeof hexText === 'string' && hexText.trim() !== '') {
    const t = hexText.trim();
    start = t.startsWith('#') ? t : '#' + t;
  }
  return /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(start) ? start : '#00143c';
}

// [r, g, b] of a hex colour: the first "#" removed, three digits doubled,
// then the pairs read as hexadecimal; an unreadable pair gives 0.
export function hexToRgb(hex) {
  let h = String(hex ?? '').replace('#', '');
  if (h.length === 3) h = h[0] + h[0] + h[1] + h[1] + h[2] + h[2];
  const channel = (i) => {
    const n = parseInt(h.slice(i, i + 2), 16);
    return Number.isNaN(n) ? 0 : n;
  };
  return [channel(0), channel(2), channel(4)];
}

// Each channel of the event colour over the base with weight `weight`:
// round(e * w + b * (1 - w)).
export function blendRgb(eventRgb, baseRgb, weight) {
  return [0, 1, 2].map((i) => Math.round(eventRgb[i] * weight + baseRgb[i] * (1 - weight)));
}

// The CSS rgba() text of three channels and an alpha.
export function rgbaText(rgb, alpha) {
  return 'rgba(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ',' + alpha + ')';
}

// The window colour that no setting changes, and the default weights of the tint.
export const CARD_BASE_COLOUR = '#00143c';
export const EVENT_TINT_DEFAULT_WEIGHT = 0.55;

// True when a colour is the no-colour value #00143c (compared on its digits,
// ignoring letter case): the event paints no background at all.
export function isNoColourValue(value) {
  return typeof value === 'string' && value.trim().replace(/^#/, '').toLowerCase() === '00143c';
}

// Opacity of the window colour: a finite number clamped to 0..1, else 1.
export function backdropAlpha(alpha) {
  return isFiniteNumber(alpha) ? clampNumber(alpha, 0, 1) : 1;
}

// The backdrop of the no-colour value: transparent where the screen composites windows; where it
// does not, a transparent window shows black, so the window keeps its own colour `plain` instead.
export function noColourBackdrop(composited, plain) {
  return composited === false ? plain : 'transparent';
}

// Whole-window backdrop while team-sensitive mode is off. `eventHex` is the
// newest row's event colour (null when it has none); `weight` is the user's
// event colour opacity (unset: 0.55; clamped to 0..1); `composited` is false
// when the screen does not composite windows.
export function eventBackground({ eventHex = null, base = CARD_BASE_COLOUR, alpha = 1, weight, composited = true } = {}) {
  const a = backdropAlpha(alpha);
  const baseRgb = hexToRgb(base);
  if (eventHex === null || eventHex === undefined || eventHex === '') return rgbaText(baseRgb, a);
  if (isNoColourValue(eventHex)) return noColourBackdrop(composited, rgbaText(baseRgb, a));
  const w = isFiniteNumber(weight) ? clampNumber(weight, 0, 1) : EVENT_TINT_DEFAULT_WEIGHT;
  return rgbaText(blendRgb(hexToRgb(eventHex), baseRgb, w), a);
}

// Split backdrop in team-sensitive mode: the half of the side that caused the
// newest event is tinted (or transparent for the no-colour value), the other
// half keeps the plain base. `side` is "home", "away" or "". The weight is
// clamped to 0.15..0.95 (unset: 0.55). `composited` as for eventBackground.
export function teamSplitBackground({ eventHex = null, side = '', base = CARD_BASE_COLOUR, alpha = 1, weight, composited = true } = {}) {
  const a = backdropAlpha(alpha);
  const baseRgb = hexToRgb(base);
  const plain = rgbaText(baseRgb, a);
  let left = plain;
  let right = plain;
  if (eventHex && (side === 'home' || side === 'away')) {
    let tinted;
    if (isNoColourValue(eventHex)) tinted = noColourBackdrop(composited, plain);
    else {
      const w = isFiniteNumber(weight) ? clampNumber(weight, 0.15, 0.95) : EVENT_TINT_DEFAULT_WEIGHT;
      tinted = rgbaText(blendRgb(hexToRgb(eventHex), baseRgb, w), a);
    }
    if (side === 'home') left = tinted;
    else right = tinted;
  }
  return 'linear-gradient(to right,' + left + ' 0,' + left + ' 50%,' + right + ' 50%,' + right + ' 100%)';
}
