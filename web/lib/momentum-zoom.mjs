// The zoom steps of the momentum dashboard: Ctrl+wheel away from the user zooms in by 1.2, towards
// the user (or sideways) zooms out by 1/1.2, always within 0.2 .. 10.

export const MOMENTUM_ZOOM_STEP = 1.2;
export const MOMENTUM_ZOOM_MIN = 0.2;
export const MOMENTUM_ZOOM_MAX = 10;

// The zoom after one Ctrl+wheel step from `current` (1.0 when it is 0 or not a number); a negative
// vertical delta zooms in, any other delta zooms out.
export function nextMomentumZoom(current, deltaY) {
  const base = typeof current !== 'number' || Number.isNaN(current) || current === 0 ? 1.0 : current;
  const next = deltaY < 0 ? base * MOMENTUM_ZOOM_STEP : base * (1 / MOMENTUM_ZOOM_STEP);
  return Math.min(MOMENTUM_ZOOM_MAX, Math.max(MOMENTUM_ZOOM_MIN, next));
}
