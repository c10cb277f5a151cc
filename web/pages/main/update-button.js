// The update indicator in the tab bar: a quiet check about once a minute; when a newer release is
// offered the icon shows, and a click downloads and installs it (the program then restarts as the
// new version). Checks never overlap, and none is made while this page's install runs.
import { logFailure } from '../../lib/diagnostics.mjs';
import { nextCheckDelay, updateText } from '../../lib/update-indicator.mjs';
import { byId, callCommand, hasBridge, page } from './state.js';

let updateInstalling = false;
let updateChecking = false;
let updateFailures = 0;
let updateTimer = null;

// The app language when it can be read, else English.
function updateLanguage() {
  try {
    return page.appLanguage;
  } catch {
    return 'en';
  }
}

function scheduleNextCheck() {
  clearTimeout(updateTimer);
  updateTimer = setTimeout(checkForUpdate, nextCheckDelay(updateFailures, Math.random()));
}

async function checkForUpdate() {
  const button = byId('updateBtn');
  if (updateInstalling || updateChecking) {
    scheduleNextCheck();
    return;
  }
  updateChecking = true;
  try {
    const offer = await callCommand('update_check', { timeoutSecs: 15 });
    updateFailures = 0;
    if (offer && typeof offer.version === 'string' && offer.version !== '') {
      const text = updateText(updateLanguage(), 'ready', offer.version);
      button.title = text;
      button.setAttribute('aria-label', text);
      button.hidden = false;
    } else {
      button.hidden = true;
    }
  } catch (error) {
    logFailure('panel', 'update_check')(error);
    updateFailures += 1;
  }
  updateChecking = false;
  scheduleNextCheck();
}

async function onUpdateClick() {
  const button = byId('updateBtn');
  if (updateInstalling) return;
  updateInstalling = true;
  button.classList.add('busy');
  button.title = updateText(updateLanguage(), 'busy');
  try {
    await callCommand('update_install');
  } catch {
    updateInstalling = false;
    button.classList.remove('busy');
    button.title = updateText(updateLanguage(), 'failed');
  }
}

export function setupUpdateButton() {
  const button = byId('updateBtn');
  if (!button || !hasBridge()) return;
  button.addEventListener('click', onUpdateClick);
  checkForUpdate();
}
