import { useId, useState } from "preact/hooks";
import { commands, type RightClickView } from "../../bindings";
import { unwrapResult } from "../../commands";
import { errorMessage, markupMessage, t } from "../../i18n/messages";
import { Button, Switch, useQuery } from "../../kit";
import { AlertIconLine } from "../home/AlertIconLine";
import { rightClickQuery, setRightClick } from "../home/queries";
import { useGuardedAction } from "../home/useGuardedAction";
import { SettingsRow, SettingsSection } from "./parts";

/** The Explorer entry, where the system has one. */
export function RightClickSection() {
  const view = useQuery(rightClickQuery).data;
  const { error, run: attempt } = useGuardedAction((step: () => Promise<unknown>) => step());
  if (view === undefined || !view.supported) return null;
  return (
    <SettingsSection title={t("settings.section.right_click")}>
      {view.mechanism === "Services" ? <ServicesForm view={view} attempt={attempt} /> : <RegistryForm view={view} attempt={attempt} />}
      {error !== null && <AlertIconLine class="px-4 pb-3">{errorMessage(error)}</AlertIconLine>}
    </SettingsSection>
  );
}

type FormProps = { view: RightClickView; attempt: (step: () => Promise<unknown>) => Promise<void> };

const label = () => t("shell.save_as_pdf");
const typesLine = (view: RightClickView) => t("settings.right_click.types", { types: view.extensions.join(", ") });

function RegistryForm({ view, attempt }: FormProps) {
  const id = useId();
  // The value being set while its call runs; then the cached state again, whatever the answer.
  const [setting, setSetting] = useState<boolean | null>(null);
  const turn = async (enabled: boolean) => {
    if (setting !== null) return;
    setSetting(enabled);
    await attempt(() => setRightClick(enabled));
    setSetting(null);
  };
  const place = view.placement;
  return (
    <>
      <SettingsRow id={id} label={t("settings.right_click.switch", { label: label() })}>
        <Switch
          aria-labelledby={id}
          checked={setting ?? view.enabled}
          disabled={setting !== null}
          onCheckedChange={(enabled) => void turn(enabled)}
        />
      </SettingsRow>
      <div class="flex flex-col gap-1 border-t px-4 py-3 text-xs text-muted-foreground">
        <p>{typesLine(view)}</p>
        {place !== null && place !== undefined && (
          <p>
            {t("settings.right_click.where", {
              place: t(place === "MainMenu" ? "settings.right_click.where.main_menu" : "settings.right_click.where.more_options"),
            })}
          </p>
        )}
        {place === "MainMenu" && <p>{t("settings.right_click.where.restart_hint")}</p>}
      </div>
    </>
  );
}

function ServicesForm({ view, attempt }: FormProps) {
  return (
    <div class="flex flex-col items-start gap-2 px-4 py-3">
      <p class="text-sm">{markupMessage("settings.right_click.mac_text", { label: label() }, true)}</p>
      <p class="text-xs text-muted-foreground">{typesLine(view)}</p>
      <Button
        variant="outline"
        size="sm"
        onClick={() => void attempt(() => unwrapResult(commands.rightClickOpenSettings()))}
      >
        {t("settings.right_click.open_services")}
      </Button>
    </div>
  );
}
