// The page's program interface, its elements, status lines, views and language.
import { logFailure } from '../../lib/diagnostics.mjs';
import { createPageStore } from '../../lib/page-store.mjs';
import { linkUrl, readReplyObject, serviceUrl, textsFor } from '../../lib/signin-rules.mjs';

export const invoke = window.tarvik && typeof window.tarvik.invoke === 'function' ? window.tarvik.invoke : null;
export const pageWindow = window.tarvik && window.tarvik.window ? window.tarvik.window : null;
const BUILD = window.TARVIK_BUILD || {};
export const DEFAULT_SERVER = typeof BUILD.serviceBaseUrl === 'string' ? BUILD.serviceBaseUrl : '';
const BASE = DEFAULT_SERVER;
const LOGIN_WIN_SIZE = { width: 524, height: 600 };
const CARD_BOTTOM_PADDING = 26;
// Every request the page makes itself is bounded in time and in reply size.
const SERVICE_TIMEOUT_MS = 15000;
const SERVICE_MAX_REPLY_BYTES = 1024 * 1024;
const SERVICE_TIMEOUT_TEXT = 'The service did not answer in time.';

// The page's state, owned here: the parts read it through `signin` (which cannot be written) and
// change it only through the updates below.
const store = createPageStore({
  currentLoginLang: 'en',
  // Whether a sign-in was started (an update check answering later then neither says it failed nor
  // offers the update).
  loginStarted: false,
  // Whether an update is being installed (no sign-in or registration starts meanwhile).
  updating: false,
  startupUpdateTried: false,
  // The address the update box's download link opens.
  updateBoxTarget: '#',
});
export const signin = store.state;

export function setLoginStarted(loginStarted) { store.change({ loginStarted }); }
export function setUpdating(updating) { store.change({ updating }); }
export function setStartupUpdateTried(startupUpdateTried) { store.change({ startupUpdateTried }); }
export function setUpdateBoxTarget(updateBoxTarget) { store.change({ updateBoxTarget }); }

export const byId = (id) => document.getElementById(id);
const ssoView = byId('ssoView');
const emailView = byId('emailView');
export const registerView = byId('registerView');
const VIEWS = [ssoView, emailView, registerView];
export const usernameInput = byId('username');
export const passwordInput = byId('password');
export const loginBtn = byId('loginBtn');
const loginStatus = byId('loginStatus');
export const regEmail = byId('regEmail');
export const regPassword = byId('regPassword');
export const regPasswordError = byId('regPasswordError');
const registerStatus = byId('registerStatus');
export const registerBtn = byId('registerBtn');
export const backBtn = byId('titleBarBackBtn');
export const updateBoxOverlay = byId('updateBoxOverlay');
export const updateBoxDownload = byId('updateBoxDownload');

export const texts = () => textsFor(signin.currentLoginLang);

export function setLoginStatus(msg, type) {
  loginStatus.textContent = msg;
  loginStatus.className = type || '';
}

export function setRegisterStatus(msg, type) {
  registerStatus.textContent = msg;
  registerStatus.className = type || '';
  fitViewWindow(registerView);
}

function resizeLoginWindow(size) {
  if (!invoke) return;
  invoke('set_overlay_window_size', { label: 'login', width: size.width, height: size.height }).catch(logFailure('signin', 'set_overlay_window_size'));
}

// Sizes the window to a view once the change has been laid out: down to the bottom of its footer
// (or of the view itself) plus the card's bottom padding.
export function fitViewWindow(view) {
  requestAnimationFrame(() => {
    if (view.hidden) return;
    const edge = (view.querySelector('.login-footer') || view).getBoundingClientRect().bottom;
    resizeLoginWindow({ width: LOGIN_WIN_SIZE.width, height: Math.ceil(edge) + CARD_BOTTOM_PADDING });
  });
}

function showView(target, focusId) {
  for (const view of VIEWS) view.hidden = view !== target;
  if (focusId) byId(focusId).focus();
  backBtn.hidden = target === ssoView;
  if (!backBtn.hidden) byId('titleBarBackLabel').textContent = texts().backButton;
}

export function showSsoView() {
  showView(ssoView);
  resizeLoginWindow(LOGIN_WIN_SIZE);
}

export function showEmailView(focus) {
  showView(emailView, focus ? 'username' : null);
  resizeLoginWindow(LOGIN_WIN_SIZE);
}

export function showRegisterView() {
  showView(registerView, 'regEmail');
  fitViewWindow(registerView);
}

export function applyLoginTranslations(lang) {
  store.change({ currentLoginLang: lang });
  const t = textsFor(lang);
  const setText = (id, text) => { byId(id).textContent = text; };
  usernameInput.placeholder = t.usernamePlaceholder;
  passwordInput.placeholder = t.passwordPlaceholder;
  setText('linkForgot', t.forgotPassword);
  loginBtn.textContent = t.loginButton;
  setText('oauthBtnLabel', t.loginOauth);
  byId('oauthBtn').setAttribute('aria-label', t.loginOauth);
  setText('pelvinorBtnLabel', t.loginPelvinor);
  byId('pelvinorBtn').setAttribute('aria-label', t.loginPelvinor);
  setText('emailToggleLabel', t.loginEmail);
  setText('titleBarBackLabel', t.backButton);
  setText('signupText', t.noAccountYet);
  setText('linkRegister', t.createAccount);
  byId('closeBtn').setAttribute('aria-label', t.closeAria);
  setText('registerHeading', t.registerHeading);
  setText('regEmailLabel', t.emailLabel);
  setText('regPasswordLabel', t.passwordLabel);
  setText('regPasswordErrorText', t.passwordMinLength);
  registerBtn.textContent = t.createAccount;
  setText('alreadyHaveText', t.alreadyHaveAccount);
  setText('linkSignIn', t.signIn);
}

export function markLanguage(lang) {
  for (const btn of document.querySelectorAll('.lang-btn')) btn.classList.toggle('checked', btn.dataset.lang === lang);
}

export function openLink(path) {
  invoke('open_url', { url: linkUrl(BASE, path) }).catch(logFailure('signin', 'open_url'));
}

export async function appVersionText() {
  try {
    const version = await invoke('get_app_version');
    return typeof version === 'string' ? version : '';
  } catch (_) {
    return '';
  }
}

// POSTs JSON to the service with the webview's own fetch and answers the reply as an object.
// Network failures and time-outs reject; the HTTP status is not looked at; an over-long reply
// counts as one that is not JSON.
export async function postService(path, body) {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; controller.abort(); }, SERVICE_TIMEOUT_MS);
  try {
    const response = await fetch(serviceUrl(BASE, path), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      signal: controller.signal,
    });
    return readReplyObject(await readCappedText(response, SERVICE_MAX_REPLY_BYTES));
  } catch (error) {
    throw timedOut ? new Error(SERVICE_TIMEOUT_TEXT) : error;
  } finally {
    clearTimeout(timer);
  }
}

async function readCappedText(response, maxBytes) {
  if (!response.body || !response.body.getReader) {
    const text = await response.text();
    return text.length > maxBytes ? '' : text;
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let size = 0;
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      // The reply is refused already; a failed cancel of its stream is only logged.
      reader.cancel().catch(logFailure('signin', 'cancelling an over-long reply'));
      return '';
    }
    text += decoder.decode(value, { stream: true });
  }
  return text + decoder.decode();
}
