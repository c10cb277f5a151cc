// Clicks in a harness page where an element lies, as the user does (the click goes to whatever is
// on top there), and what they opened.
import assert from 'node:assert/strict';

// The middle of an element's box in the viewport.
export async function middleOf(page, selector) {
  const box = await page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
  assert.ok(box, `${selector} is in the page`);
  return box;
}

export async function clickOn(page, selector) {
  const { x, y } = await middleOf(page, selector);
  await page.mouse.click(x, y);
}

// How the card's settings popover is displayed ('no popover' before it is made).
export function popoverDisplay(page) {
  return page.evaluate(() => {
    const pop = document.getElementById('__iso_pop');
    return pop ? getComputedStyle(pop).display : 'no popover';
  });
}
