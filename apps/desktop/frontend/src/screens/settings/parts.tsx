import type { ComponentChildren } from "preact";
import { useId } from "preact/hooks";
import type { Settings } from "../../bindings";
import { SwitchRow } from "../../kit";
import { settingsController, settingsStore } from "../../settings";

/** A small heading over a bordered box. */
export function SettingsSection({ title, children }: { title: string; children?: ComponentChildren }) {
  const id = useId();
  return (
    <section aria-labelledby={id} class="flex flex-col gap-2">
      <h2 id={id} class="text-sm font-semibold">
        {title}
      </h2>
      <div class="flex flex-col rounded-lg border bg-card text-card-foreground">{children}</div>
    </section>
  );
}

/** A label (carrying `id`, which the control names as its label) on the left, the control on the right. */
export function SettingsRow({
  label,
  id,
  hint,
  children,
}: {
  label: string;
  id: string;
  hint?: { id: string; text: string };
  children?: ComponentChildren;
}) {
  return (
    <div class="px-4 py-3">
      <SwitchRow id={id} label={label} hint={hint}>
        {children}
      </SwitchRow>
    </div>
  );
}

/** Edits one field of the settings as they are now. */
export function editSetting<K extends keyof Settings>(field: K, value: Settings[K]): void {
  const settings = settingsStore.getState().settings;
  if (settings !== null) settingsController.edit({ ...settings, [field]: value });
}
