// The stub page: speaks the bridge, asks `intake_current` and shows its label.
const channel = window.webkit?.messageHandlers?.dorvex;

// One command: the name, a newline, the arguments as JSON text. The answer
// is the JSON text {"ok":true,"value":…} or {"ok":false,"error":…}.
async function invoke(cmd, args = {}) {
  if (!channel) throw "no bridge";
  const answer = JSON.parse(await channel.postMessage(cmd + "\n" + JSON.stringify(args)));
  if (!answer.ok) throw answer.error;
  return answer.value;
}

const listeners = new Map();
window.__dorvex_event = (name, payload) => {
  for (const listener of listeners.get(name) ?? []) listener(payload);
};

async function listen(event, listener) {
  if (!listeners.has(event)) {
    listeners.set(event, new Set());
    await invoke("shell:listen", { event });
  }
  listeners.get(event).add(listener);
  return async () => {
    const set = listeners.get(event);
    set?.delete(listener);
    if (set && set.size === 0) {
      listeners.delete(event);
      await invoke("shell:unlisten", { event });
    }
  };
}

window.__dorvex = { invoke, listen };

const shown = document.getElementById("intake");
invoke("intake_current").then(
  (value) => { shown.textContent = typeof value?.label === "string" ? value.label : JSON.stringify(value); },
  (error) => { shown.textContent = "intake_current failed: " + JSON.stringify(error); },
);
