// The page's own connection to the odds feed for its one game.
import { pollFailureLog } from '../../lib/diagnostics.mjs';
import { overlayMatchingRecord, overlayMergeRecord, overlaySuspensionSet } from '../../lib/overlay-odds.mjs';
import { updateOddsDisplay } from './odds-rows.js';
import { checkRtAndVarActiveSounds, playEventSound } from './sounds.js';
import { afterOddsRecord, callQuietly, identity, oddsKey, overlay, setOddsRecord } from './state.js';

const ODDS_RECONNECT = Object.freeze({ delay: 3000, delayMax: 30000, attempts: 10 });
const ODDS_HEARTBEAT_MS = 25000;
let oddsSocket = null;
let oddsHeartbeat = null;
// The feed tries again by itself after a failed connection: a failure that lasts leaves one line,
// and a connection that succeeds lets the next failure write its line again.
const oddsFeedFailure = pollFailureLog('overlay', 'connecting to the odds feed');

export async function connectOddsWebSocket() {
  const ioClient = typeof window.io === 'function' ? window.io : null;
  if (oddsKey === '' || !ioClient) return;
  const config = await callQuietly('get_websocket_config');
  const token = config && typeof config.token === 'string' && config.token !== '' ? config.token : null;
  if (token === null || typeof config.server_url !== 'string') return;
  if (oddsSocket) oddsSocket.disconnect();
  const socket = ioClient(config.server_url, {
    transports: ['websocket'],
    auth: { token, client_type: 'overlay' },
    extraHeaders: { Authorization: 'Bearer ' + token },
    reconnection: true,
    reconnectionDelay: ODDS_RECONNECT.delay,
    reconnectionDelayMax: ODDS_RECONNECT.delayMax,
    reconnectionAttempts: ODDS_RECONNECT.attempts,
  });
  oddsSocket = socket;
  socket.on('connect', () => {
    oddsFeedFailure.recovered();
    socket.emit('subscribe_game', { g_id: oddsKey });
  });
  socket.on('connect_error', oddsFeedFailure.failed);
  socket.on('data_update', onOddsData);
  if (oddsHeartbeat !== null) clearInterval(oddsHeartbeat);
  oddsHeartbeat = setInterval(() => {
    if (!socket.connected) return;
    socket.emit('heartbeat');
    socket.emit('subscribe_game', { g_id: oddsKey });
  }, ODDS_HEARTBEAT_MS);
}

function onOddsData(message) {
  const data = message && typeof message === 'object' ? message.data : null;
  const record = overlayMatchingRecord(data, [oddsKey, identity.gameUrl, identity.gameIdText]);
  if (record === null) return;
  setOddsRecord(overlayMergeRecord(overlay.oddsRecord, record));
  if (overlaySuspensionSet(record.susp_on)) playEventSound('suspended');
  checkRtAndVarActiveSounds();
  for (const hook of afterOddsRecord) hook();
  updateOddsDisplay();
}
