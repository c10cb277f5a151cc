// The one odds-feed connection of the panel. It is opened when the first game
// is opened, follows every game opened since, hands each followed game's
// odds record to the core (the game windows read it back) and merges the
// live deltas of the games list between polls.
import { logFailure } from '../../lib/diagnostics.mjs';
import { feedList, mergePanelDeltas, oddsRecordKey, oddsRecordsToRelay } from '../../lib/feed-relay.mjs';
import {
  DEFAULT_SERVER, ODDS_KEEPALIVE_MS, ODDS_SERVER, callCommand, dbgLog, hasBridge, page, requestRender, setAllGames,
} from './state.js';

let oddsSocket = null;
let oddsSocketStarting = false;
let oddsKeepAliveTimer = null;
let loggedFirstDataUpdate = false;
// g_id (text) -> game id, in the order in which the games were first opened.
const openOddsGames = new Map();
const loggedRelays = new Set();

export function trackOddsForGame(game) {
  const key = oddsRecordKey({ g_id: game ? game.g_id : null });
  if (key === '') return;
  openOddsGames.set(key, game.id);
  ensureOddsSocket();
  if (oddsSocket && oddsSocket.connected) oddsSocket.emit('subscribe_game', { g_id: key });
}

function subscribeAllOdds() {
  for (const key of openOddsGames.keys()) oddsSocket.emit('subscribe_game', { g_id: key });
  oddsSocket.emit('subscribe_panel');
}

async function ensureOddsSocket() {
  if (oddsSocket || oddsSocketStarting) return;
  const ioClient = typeof window.io === 'function' ? window.io : undefined;
  dbgLog('[odds] ensureOddsSocket: io=' + typeof ioClient + ' invoke=' + hasBridge());
  if (!ioClient || !hasBridge()) return;
  oddsSocketStarting = true;
  let feedToken = null;
  const server = ODDS_SERVER || DEFAULT_SERVER;
  try {
    const config = await callCommand('get_websocket_config', {});
    feedToken = config && typeof config.token === 'string' && config.token !== '' ? config.token : null;
  } catch {
    feedToken = null;
  }
  dbgLog('[odds] connecting to ' + server + ' token=' + (feedToken ? 'yes' : 'no'));
  if (feedToken === null) {
    oddsSocketStarting = false;
    return;
  }
  const socket = ioClient(server, {
    transports: ['websocket'],
    auth: { token: feedToken, client_type: 'overlay' },
    extraHeaders: { Authorization: 'Bearer ' + feedToken },
    reconnection: true,
    reconnectionDelay: 3000,
    reconnectionDelayMax: 30000,
    reconnectionAttempts: 30,
  });
  oddsSocket = socket;
  oddsSocketStarting = false;

  socket.on('connect', () => {
    dbgLog('[odds] main socket CONNECTED to ' + server);
    subscribeAllOdds();
  });
  socket.on('data_update', onOddsDataUpdate);
  socket.on('panel_update', onPanelUpdate);
  socket.on('connect_error', (err) => {
    dbgLog('[odds] main socket connect_error: ' + (err && err.message ? err.message : String(err)));
  });

  if (oddsKeepAliveTimer !== null) clearInterval(oddsKeepAliveTimer);
  oddsKeepAliveTimer = setInterval(() => {
    if (!socket.connected) return;
    socket.emit('heartbeat');
    subscribeAllOdds();
  }, ODDS_KEEPALIVE_MS);
}

function onOddsDataUpdate(payload) {
  if (!loggedFirstDataUpdate) {
    loggedFirstDataUpdate = true;
    const records = feedList(payload, 'data');
    dbgLog('[odds] data_update games=' + records.length
      + ' serverGids=' + records.slice(0, 6).map((r) => oddsRecordKey(r)).join(' , ')
      + ' || tracking=' + Array.from(openOddsGames.keys()).join(' , '));
  }
  for (const { key, gameId, record } of oddsRecordsToRelay(payload, openOddsGames)) {
    if (!loggedRelays.has(gameId)) {
      loggedRelays.add(gameId);
      dbgLog('[odds] MATCH gid=' + key + ' -> gameId=' + gameId + ' keys=' + Object.keys(record).slice(0, 30).join(','));
    }
    callCommand('set_game_odds', { gameId, odds: record }).catch(logFailure('panel', 'set_game_odds'));
  }
}

function onPanelUpdate(payload) {
  const { games, merged } = mergePanelDeltas(page.allGames, feedList(payload, 'games'));
  if (merged === 0) return;
  setAllGames(games);
  requestRender('games', true);
  requestRender('favorites', true);
}
