// The card: the page's own scoreboard nodes moved (never copied) into one column, re-asserted on
// every tick, so that the page keeps updating them and parts it re-renders elsewhere come back.

// Puts each present node at the next position among the parent's children when it is not
// already there; absent nodes are skipped and nodes already in place are not touched.
function placeChildren(parent, nodes) {
  let index = 0;
  for (const node of nodes) {
    if (!node) continue;
    const here = parent.children[index] || null;
    if (here !== node) parent.insertBefore(node, here);
    index += 1;
  }
}

function findOrCreate(id, tag, parent) {
  let el = byId(id);
  if (!el) {
    el = createElement(tag, id);
    if (parent) parent.appendChild(el);
  }
  return el;
}

function buildCard() {
  const body = document.body;
  if (!body) return;
  const card = findOrCreate('__iso_card', 'div', null);
  const commentary = commentaryContainer();
  // A list that the page keeps right after an empty container is taken into it, so that the
  // card's rules and the comment limit apply to it.
  const list = commentaryList(commentary);
  if (commentary && list && !commentary.contains(list)) commentary.appendChild(list);
  const score = scoreElement();
  const clock = clockElement();
  const home = cardPart(['.teamNameWrapperA']);
  const away = cardPart(['.teamNameWrapperB']);
  const oddsBar = byId('__odds_bar');
  const stats = byId('stats_wrapper');
  const clockRow = findOrCreate('__iso_scorerow', 'div', null);
  const teamRow = findOrCreate('__iso_teamrow', 'div', null);
  const vs = findOrCreate('__iso_vs', 'span', null);
  if (!vs.textContent) vs.textContent = 'v';

  placeChildren(clockRow, [clock]);
  placeChildren(teamRow, [home, score, vs, away]);
  placeChildren(card, [commentary, clockRow, teamRow, oddsBar, stats]);
  if (card.parentElement !== body) body.appendChild(card);

  guarded(applyStats);
  guarded(applyVisibility);
  guarded(applyIcons);
  guarded(applyStatIcons);
  guarded(applyTeamSides);
  guarded(applyAddedTime);
  guarded(attachIconObserver);
  guarded(applySectionOrder);
  sweepBody(card, stats);
}

// Every other child of body is hidden, also those the page adds later.
function sweepBody(card, stats) {
  for (const child of document.body.children) {
    if (child === card || child === stats) continue;
    const id = child.id || '';
    if (id.startsWith('__iso') || id === '__odds_bar') continue;
    setImportant(child, 'display', 'none');
  }
}

// The commentary list scrolls and shows window.__isoLines rows; every comment stays in the page.
function applyCommentLimit() {
  const n = window.__isoLines || 10;
  const style = ensureStyleElement('__iso_limit');
  if (!style) return;
  const rows = commentaryRows();
  // The first row is left out: the newest-comment scale may zoom it.
  let height = 0;
  for (const row of rows.slice(1, 8)) {
    const h = row.getBoundingClientRect().height;
    if (h > 0 && (height === 0 || h < height)) height = h;
  }
  if (height === 0 && rows.length > 0) height = rows[0].getBoundingClientRect().height;
  if (!(height > 0)) return;
  setTextIfChanged(style, '#__iso_card #box_commentaries,#__iso_card .commentary-content{max-height:'
    + Math.ceil(height * n) + 'px !important;overflow-y:auto !important;overscroll-behavior:contain !important;}');
}

// The newest comment's zoom.
function applyLatestScale() {
  const style = ensureStyleElement('__iso_latest_style');
  if (!style) return;
  const s = window.__isoLatestScale === undefined || window.__isoLatestScale === null ? 1 : window.__isoLatestScale;
  setTextIfChanged(style, s !== 0 && s !== 1 && Number.isFinite(s)
    ? '#box_commentaries li:first-child,.commentary-content li:first-child{zoom:' + s + ' !important;}' : '');
}

// The card child that holds a node, or null when the node is not in the card.
function cardChildOf(node, card) {
  let el = node;
  while (el && el.parentElement !== card) el = el.parentElement;
  return el;
}

// The section order as CSS order values of the card's blocks; the DOM order never changes.
function applySectionOrder() {
  const card = byId('__iso_card');
  if (!card) return;
  const values = sectionOrderValues(window.__isoSectionOrder ?? null, window.__isoShowTeams !== false,
    window.__isoShowScore !== false);
  const targets = [
    ['comments', commentaryContainer()], ['clock', byId('__iso_scorerow')], ['row', byId('__iso_teamrow')],
    ['odds', byId('__odds_bar')], ['stats', byId('stats_wrapper')],
  ];
  for (const [key, node] of targets) {
    const block = node ? cardChildOf(node, card) : null;
    if (!block) continue;
    if (values) setImportant(block, 'order', String(values[key]));
    else clearProperty(block, 'order');
  }
}

// The card is full width while statistics show or in team-sensitive mode; otherwise as wide as
// its content, up to 480px.
function updateCardWidth() {
  const card = byId('__iso_card');
  if (!card) return;
  if (window.__isoStats || window.__teamSensitive) {
    setImportant(card, 'width', '100%');
    setImportant(card, 'max-width', 'none');
  } else {
    clearProperty(card, 'width');
    clearProperty(card, 'max-width');
  }
}
