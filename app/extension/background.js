'use strict';

// Talks to the Vidlark desktop app through its native-messaging host and
// relays the content scripts' requests to it.

const NATIVE_HOST_NAME = 'com.orvanta.vidlark';
const REPLY_TIMEOUT_MS = 10000;
// An open port keeps both this worker and the host process alive, so it is
// closed once nothing has been asked for a while.
const IDLE_DISCONNECT_MS = 30000;
// Content scripts run inside arbitrary pages; only these requests pass.
const RELAYED_REQUEST_TYPES = new Set(['ping']);

let hostPort = null;
let nextRequestId = 1;
let idleTimer = 0;
const pendingRequests = new Map();

function settle(id) {
  const pending = pendingRequests.get(id);
  if (!pending) {
    return null;
  }
  pendingRequests.delete(id);
  clearTimeout(pending.timer);
  scheduleIdleDisconnect();
  return pending;
}

function scheduleIdleDisconnect() {
  clearTimeout(idleTimer);
  if (pendingRequests.size > 0) {
    return;
  }
  idleTimer = setTimeout(() => {
    if (hostPort && pendingRequests.size === 0) {
      hostPort.disconnect();
      hostPort = null;
    }
  }, IDLE_DISCONNECT_MS);
}

function onHostMessage(message) {
  const pending = message && settle(message.id);
  if (!pending) {
    return; // the answer to a request that already timed out
  }
  if (message.type === 'error') {
    pending.reject(new Error(message.message || message.error));
  } else {
    pending.resolve(message);
  }
}

function onHostDisconnect(port) {
  // The browser reports why the host could not be started or went away, for
  // example a missing registration, in lastError.
  const reason = chrome.runtime.lastError?.message || 'The Vidlark desktop app closed the connection.';
  if (hostPort === port) {
    hostPort = null;
  }
  for (const id of [...pendingRequests.keys()]) {
    settle(id).reject(new Error(reason));
  }
}

function connectToHost() {
  if (!hostPort) {
    const port = chrome.runtime.connectNative(NATIVE_HOST_NAME);
    port.onMessage.addListener(onHostMessage);
    port.onDisconnect.addListener(() => onHostDisconnect(port));
    hostPort = port;
  }
  return hostPort;
}

// Sends one request to the host and resolves with its reply.
function requestHost(request) {
  return new Promise((resolve, reject) => {
    const id = nextRequestId++;
    const timer = setTimeout(() => {
      if (settle(id)) {
        reject(new Error('The Vidlark desktop app did not answer in time.'));
      }
    }, REPLY_TIMEOUT_MS);
    pendingRequests.set(id, { resolve, reject, timer });
    clearTimeout(idleTimer);
    try {
      connectToHost().postMessage({ ...request, id });
    } catch (error) {
      settle(id);
      reject(error);
    }
  });
}

chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== chrome.runtime.id || message?.channel !== 'vidlark-host') {
    return false;
  }
  const type = message.request?.type;
  if (!RELAYED_REQUEST_TYPES.has(type)) {
    sendResponse({ ok: false, error: `Request type "${type}" is not relayed to the desktop app.` });
    return false;
  }
  requestHost({ type }).then(
    (reply) => sendResponse({ ok: true, reply }),
    (error) => sendResponse({ ok: false, error: error.message }));
  return true; // the answer comes later, once the host has replied
});

chrome.action.onClicked.addListener(async () => {
  try {
    const reply = await requestHost({ type: 'ping' });
    await chrome.action.setBadgeText({ text: '' });
    await chrome.action.setTitle({ title: chrome.i18n.getMessage('actionConnected', [reply.version]) });
  } catch (error) {
    await chrome.action.setBadgeBackgroundColor({ color: '#C62828' });
    await chrome.action.setBadgeText({ text: '!' });
    await chrome.action.setTitle({ title: `${chrome.i18n.getMessage('actionUnavailable')}\n${error.message}` });
  }
});
