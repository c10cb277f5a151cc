// Ctrl + mouse-wheel zoom of the games panel.

export const MAIN_ZOOM_MIN = 0.2;
export const MAIN_ZOOM_MAX = 10;

// The zoom after one wheel step: times 1.1 when the wheel moves up (negative
// vertical delta), else divided by 1.1; clamped to 0.2..10. A zoom that is not
// a finite number counts as 1.
export function nextMainZoom(current, deltaY) {
  const z = typeof current === 'number' && Number.isFinite(current) ? current : 1;
  const next = deltaY < 0 ? z * 1.1 : z / 1.1;
  return Math.min(MAIN_ZOOM_MAX, Math.max(MAIN_ZOOM_MIN, next));
}
