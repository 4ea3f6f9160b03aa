import type { ComponentChildren } from "preact";
import { useId } from "preact/hooks";
import type { Settings } from "../../bindings";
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
    <div class="flex items-center justify-between gap-4 px-4 py-3">
      <div class="flex min-w-0 flex-col gap-0.5">
        <span id={id} class="text-sm">
          {label}
        </span>
        {hint !== undefined && (
          <span id={hint.id} class="text-xs text-muted-foreground">
            {hint.text}
          </span>
        )}
      </div>
      {children}
    </div>
  );
}

/** Edits one field of the settings as they are now. */
export function editSetting<K extends keyof Settings>(field: K, value: Settings[K]): void {
  const settings = settingsStore.getState().settings;
  if (settings !== null) settingsController.edit({ ...settings, [field]: value });
}
