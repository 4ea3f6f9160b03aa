import { useId } from "preact/hooks";
import { commands, type ScanOptions, type ScanView, type SourceKind } from "../../../bindings";
import { unwrapResult } from "../../../commands";
import { runJobAction } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { LabelledField, OptionSection, Switch, SwitchRow } from "../../../kit";
import { scanProgressStore, windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import { effectiveScan, toggledKinds } from "./scan";
import { ScanProgressLine, useScanProgress } from "./ScanProgressLine";

/** Sends the scan options; the progress line goes once the change has been answered. */
async function setScan(scan: ScanOptions): Promise<void> {
  await runJobAction((job) => unwrapResult(commands.jobSetScan(job, scan)));
  scanProgressStore.setState({ progress: null });
}

/** The scan options of a job made from folders. */
export function ScanSection() {
  const scan = useStore(windowStore, (s) => s.job?.scan ?? null);
  const busy = useStore(windowStore, (s) => s.job?.busy ?? false);
  const progress = useScanProgress();
  if (scan === null) return null;
  return <ScanControls view={scan} disabled={busy || progress !== null} />;
}

function ScanControls({ view, disabled }: { view: ScanView; disabled: boolean }) {
  const id = useId();
  const values = effectiveScan(view);
  const change = (part: Partial<ScanOptions>) => void setScan({ ...values, ...part });
  const toggle = (kind: SourceKind, on: boolean) => change({ kinds: toggledKinds(view, values.kinds, kind, on) });
  return (
    <OptionSection title={t("scan.title")}>
      <SwitchRow id={`${id}-sub`} label={t("scan.subfolders")}>
        <Switch
          aria-labelledby={`${id}-sub`}
          checked={values.subfolders}
          disabled={disabled}
          onCheckedChange={(subfolders) => change({ subfolders })}
        />
      </SwitchRow>
      <SwitchRow id={`${id}-hidden`} label={t("scan.skip_hidden")} hint={{ id: `${id}-hint`, text: t("scan.skip_hidden_hint") }}>
        <Switch
          aria-labelledby={`${id}-hidden`}
          aria-describedby={`${id}-hint`}
          checked={values.skip_hidden}
          disabled={disabled}
          onCheckedChange={(skip_hidden) => change({ skip_hidden })}
        />
      </SwitchRow>
      <LabelledField id={`${id}-kinds`} label={t("scan.kinds")}>
        <div role="group" aria-labelledby={`${id}-kinds`} class="grid grid-cols-2 gap-x-3 gap-y-1.5">
          {view.kinds.map((kind) => (
            <label key={kind} class="flex min-w-0 items-center gap-2 text-sm has-[:disabled]:opacity-50">
              <input
                type="checkbox"
                class="size-4 shrink-0 accent-control"
                checked={values.kinds.includes(kind)}
                disabled={disabled}
                onChange={(event) => toggle(kind, event.currentTarget.checked)}
              />
              <span class="truncate">{t(`scan.kind.${kind.toLowerCase()}`)}</span>
            </label>
          ))}
        </div>
      </LabelledField>
      <ScanProgressLine />
    </OptionSection>
  );
}
