// Run in the page: every row's unwrapped width in the card's list as a test measures it, one row at a
// time, with the room around the rows: the widest (what the window's width is fitted to) and the
// index of its row.
export const WIDEST_UNWRAPPED = () => {
  const container = document.querySelector('#__iso_card #box_commentaries');
  const rows = [...container.querySelectorAll('li')];
  const gutter = container.clientWidth - rows[0].offsetWidth;
  let widest = 0;
  let at = -1;
  rows.forEach((row, index) => {
    row.style.setProperty('white-space', 'nowrap', 'important');
    if (row.scrollWidth > widest) [widest, at] = [row.scrollWidth, index];
    row.style.removeProperty('white-space');
  });
  return { width: widest + gutter, at };
};
