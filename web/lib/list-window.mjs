// The part of a long list that is drawn: the items in view plus a margin
// above and below. Every other item is stood in for by empty space of its
// height, so the list scrolls as if it were drawn whole.

// Items `first` (inclusive) to `end` (exclusive) of a list whose items have
// the given heights, for a view `viewHeight` high whose top is `viewTop`
// below the list's top (negative while the list starts below the view's
// top); `margin` more is drawn on each side. A view past the list's end
// (a list that has just become shorter) counts as showing its last part,
// where the browser will bring the scroll. Answers {first, end, before,
// after, total}: `before` and `after` are the heights left out above and below.
export function listWindow(heights, { viewTop, viewHeight, margin }) {
  const count = heights.length;
  let total = 0;
  for (let i = 0; i < count; i++) total += heights[i];
  const top = Math.min(viewTop, total - viewHeight);
  const from = top - margin;
  const to = top + viewHeight + margin;
  let first = 0;
  let y = 0;
  while (first < count && y + heights[first] <= from) {
    y += heights[first];
    first += 1;
  }
  const before = y;
  let end = first;
  while (end < count && y < to) {
    y += heights[end];
    end += 1;
  }
  return { first, end, before, after: total - y, total };
}

// The height of an item: the one measured on it while it had its present
// shape, else the one last measured on any item of that shape, else `guess`.
// `measured`: item key -> {shape, height}; `byShape`: shape -> height.
export function itemHeight(key, shape, measured, byShape, guess) {
  const own = measured.get(key);
  if (own !== undefined && own.shape === shape) return own.height;
  const same = byShape.get(shape);
  return same === undefined ? guess : same;
}
