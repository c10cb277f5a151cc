// The demo's scoreboard page turned into one that mounts its commentary list anew as new elements,
// for the game window's page tests and benchmarks: the commentary container replaced in its place
// (inside the card, where the card has taken it), the container's parent in the page replaced by a
// new one holding a new container, or only the list inside the container.

// The page's own code, installed before the card starts: its list of `rows` rows, whose times tell
// the order (`order`: 'last' keeps the newest row last), and `window.__remount()`, which mounts it
// anew in the way given (`how`: 'container', 'parent' or 'list') and keeps a weak reference to every
// element it puts away, in `window.__replaced`. `window.__currentBox()` is the page's current
// container.
export const REMOUNTING_PAGE = ({ order, how, rows }) => {
  let box = document.getElementById('box_commentaries');
  let host = box.parentElement;
  box.removeAttribute('style');
  const rowsHtml = () => {
    const out = [];
    for (let n = 0; n < rows; n++) {
      const text = n === rows - 1 ? 'The newest comment' : `Comment ${n}`;
      out.push(`<li class="commentary-item"><span class="time">${Math.floor(n / 5)}'${(n % 5) * 10}"</span>`
        + `<span class="comment_icon"></span><span class="comment_data">${text}</span></li>`);
    }
    return (order === 'last' ? out : out.reverse()).join('');
  };
  const freshList = () => {
    const list = document.createElement('ul');
    list.className = 'commentaries';
    list.innerHTML = rowsHtml();
    return list;
  };
  const freshBox = () => {
    const fresh = document.createElement('div');
    fresh.id = 'box_commentaries';
    fresh.className = 'box_commentaries';
    fresh.append(freshList());
    return fresh;
  };
  window.__replaced = [];
  window.__remount = () => {
    if (how === 'list') {
      const list = box.querySelector('ul');
      window.__replaced.push(new WeakRef(list));
      list.replaceWith(freshList());
      return;
    }
    const fresh = freshBox();
    if (how === 'container') {
      window.__replaced.push(new WeakRef(box));
      box.replaceWith(fresh);
    } else {
      const freshHost = document.createElement(host.tagName);
      freshHost.id = host.id;
      freshHost.className = host.className;
      freshHost.append(fresh);
      window.__replaced.push(new WeakRef(host), new WeakRef(box));
      host.replaceWith(freshHost);
      host = freshHost;
    }
    box = fresh;
  };
  window.__currentBox = () => box;
  box.querySelector('ul').replaceWith(freshList());
};

// Run in the page: it mounts its list anew every `every` ms from a timer of its own, `mounts` times.
export const startMounting = ({ every, mounts }) => {
  let left = mounts;
  const timer = setInterval(() => {
    window.__remount();
    left -= 1;
    if (left === 0) clearInterval(timer);
  }, every);
};
