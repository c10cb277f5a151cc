// One game row of the games and favourites lists, and one league folder head.
// A row is built once while it is in view and afterwards brought up to date
// in place: only the cells whose text or state changed are written.
import { FLAG_MISSING_TEXT, flagImageCandidates } from '../../lib/flags.mjs';
import { halfTimeScoreText, matchCentreText, rowOddsTexts, teamNameText } from '../../lib/game-rows.mjs';
import { formatGameTimeInTimezone } from '../../lib/kickoff-time.mjs';
import { cleanLeague } from '../../lib/leagues.mjs';
import { liveBadge, tickerClockText } from '../../lib/panel-clock.mjs';
import { el, page, svgIcon, tr } from './state.js';

const STAR_PATH = 'M8 1.8l1.9 3.9 4.3.6-3.1 3 .7 4.3L8 11.6l-3.8 2 .7-4.3-3.1-3 4.3-.6z';

// The flag cell: the flag's own image, then the other-competitions image,
// then "—".
export function flagImg(flag) {
  const cell = el('span', { className: 'flag' });
  const candidates = flagImageCandidates(flag);
  if (candidates.length === 0) {
    cell.textContent = FLAG_MISSING_TEXT;
    return cell;
  }
  const img = el('img', { title: flag, attrs: { alt: flag, width: 28, height: 30, loading: 'lazy', decoding: 'async' } });
  let next = 1;
  img.addEventListener('error', () => {
    if (next < candidates.length) {
      img.src = candidates[next];
      next += 1;
    } else {
      img.hidden = true;
      cell.append(FLAG_MISSING_TEXT);
    }
  });
  img.src = candidates[0];
  cell.append(img);
  return cell;
}

// Kick-off cell texts by zone, date and time: a list repaints the same
// kick-offs on every poll and every scroll.
const kickoffTexts = new Map();

function kickoffTextsOf(game) {
  const key = page.selectedTimezone + '|' + game.gd + '|' + game.gt;
  let texts = kickoffTexts.get(key);
  if (texts === undefined) {
    texts = formatGameTimeInTimezone(game.gd, game.gt, page.selectedTimezone);
    if (kickoffTexts.size >= 5000) kickoffTexts.clear();
    kickoffTexts.set(key, texts);
  }
  return texts;
}

// Writes a text (and a title) to a node only when it differs from the last one written there.
export function putText(node, text, withTitle) {
  if (node.__text === text) return;
  node.__text = text;
  node.textContent = text;
  if (withTitle) node.title = text;
}

function putClass(node, className) {
  if (node.__class === className) return;
  node.__class = className;
  node.className = className;
}

// A new row's elements, empty; `fillGameRow` writes its texts.
export function newGameRow(inFolder) {
  const r = { inFolder, game: null, flag: null, flagDrawn: false, tick: null, fav: null, context: null };
  r.el = el('div', { className: inFolder ? 'row in-folder' : 'row' });
  r.el.__gameRow = r;
  if (!inFolder) {
    r.flagCell = el('span', { className: 'flag' });
    r.league = el('div', { className: 'league' });
    r.el.append(r.flagCell, r.league);
  }
  r.home = el('div', { className: 'team home' });
  r.centreText = el('span', { className: 'vs' });
  r.centre = el('div', { className: 'centre' }, r.centreText);
  r.ht = el('span', { className: 'ht' });
  r.away = el('div', { className: 'team away' });
  r.oddH = el('div', { className: 'odd home' });
  r.oddD = el('div', { className: 'odd draw' });
  r.oddA = el('div', { className: 'odd away' });
  r.liveCell = el('div', { className: 'live-cell' });
  r.clock = el('span', { className: 'clock' });
  r.badge = el('span', { className: 'live-badge' }, el('span', { className: 'dot' }), r.clock);
  r.star = el('button', { attrs: { type: 'button' } });
  r.star.append(svgIcon('', '0 0 16 16', [STAR_PATH]));
  r.kickDate = el('b');
  r.kickTime = el('span');
  r.el.append(
    el('div', { className: 'match' }, r.home, r.centre, r.away, r.oddH, r.oddD, r.oddA),
    r.liveCell, r.star, el('div', { className: 'kickoff' }, r.kickDate, ' ', r.kickTime));
  return r;
}

// Brings a row up to date with its game. `context` names everything else a
// row's texts depend on (zone, language): a row whose game, favourite state
// and context are those it was last written with is left as it is, but for
// its ticking clock. `clockAt`: when the game's clock reading was taken in.
export function fillGameRow(r, game, favourite, context, clockAt, now) {
  const same = r.game === game && r.fav === favourite && r.context === context;
  r.game = game;
  r.fav = favourite;
  r.context = context;
  if (!same) {
    if (!r.inFolder) {
      if (!r.flagDrawn || r.flag !== game.flag) {
        r.flagDrawn = true;
        r.flag = game.flag;
        const cell = flagImg(game.flag);
        r.flagCell.replaceWith(cell);
        r.flagCell = cell;
      }
      putText(r.league, cleanLeague(game.league), true);
    }
    putText(r.home, teamNameText(game.ht), true);
    putText(r.away, teamNameText(game.at), true);
    const centre = matchCentreText(game);
    putClass(r.centreText, centre === 'vs' ? 'vs' : 'score');
    putText(r.centreText, centre, false);
    const ht = halfTimeScoreText(game);
    if (ht === null) {
      if (r.ht.isConnected) r.ht.remove();
    } else {
      putText(r.ht, ht, false);
      if (!r.ht.isConnected) r.centre.append(r.ht);
    }
    const [oh, od, oa] = rowOddsTexts(game);
    putText(r.oddH, oh, false);
    putText(r.oddD, od, false);
    putText(r.oddA, oa, false);
    putClass(r.star, favourite ? 'star on' : 'star');
    if (r.star.__on !== favourite) {
      r.star.__on = favourite;
      r.star.title = favourite ? 'Remove from favorites' : 'Add to favorites';
      r.star.setAttribute('aria-pressed', String(favourite));
    }
    const kickoff = kickoffTextsOf(game);
    putText(r.kickDate, kickoff.date, false);
    putText(r.kickTime, kickoff.time, false);

    const badge = liveBadge(game, tr('live'));
    const shown = badge !== null && badge.text !== '';
    if (shown !== r.badge.isConnected) {
      if (shown) r.liveCell.append(r.badge);
      else r.badge.remove();
    }
    r.tick = shown && badge.ticking ? badge.baseSeconds : null;
    if (shown) {
      putClass(r.badge, badge.ticking ? 'live-badge ticking' : 'live-badge');
      if (!badge.ticking) putText(r.clock, badge.text, false);
    }
  }
  if (r.tick !== null) putText(r.clock, tickerClockText(r.tick, clockAt, now), false);
}

// A league folder's head: arrow, flag, name and the count of its games.
export function newFolderHead(league, flag) {
  const h = { league, flag, open: null, count: null };
  h.arrow = el('span', { className: 'arrow' });
  h.name = el('span', { className: 'name', text: cleanLeague(league) });
  h.count = el('span', { className: 'count' });
  h.el = el('div', { className: 'folder-head' }, h.arrow, flagImg(flag), h.name, h.count);
  h.el.__folderHead = h;
  return h;
}

export function fillFolderHead(h, open, countText) {
  putText(h.arrow, open ? '▼' : '▶', false);
  putText(h.count, countText, false);
}
