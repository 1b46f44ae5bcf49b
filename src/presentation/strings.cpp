/*
 * Holds the interface texts in English and Spanish as one table whose entries each give a dotted
 * key, then the English text, then the Spanish text. The array stays private to this file, and
 * other code reaches it only through the STRINGS span defined at the end. The key prefix groups
 * texts by screen or feature, such as settings., datafolder. or notice. The table is not sorted by
 * key. Texts carry named {placeholders}, and counted phrases come as paired .one and .other keys.
 */
#include "presentation/i18n.h"

namespace i18n {

// Texts are UTF-8; "…" is U+2026. The Spanish description of the Appearance
// page is empty on purpose.
namespace {
// Long texts are split into adjacent literals that the compiler joins, so the space between two
// words must stay at the end of one piece or at the start of the next, as in "next " "time".
// Wherever a text uses placeholders, the English and Spanish texts name the same ones, for example
// {missing} and {opened}. A translation may reorder them or change the marks around them, so
// “{title}” becomes «{title}». Each .one/.other pair holds one text per plural form: with {count}
// of 1, the .one text reads "1 more tag", and with 3 the .other text reads "3 more tags". In
// dialog messages, \n\n sets a blank line.
const UiString STRING_TABLE[] = {
    {"app.name", "Scrivelark", "Scrivelark"},
    {"common.save", "Save", "Guardar"},
    {"common.cancel", "Cancel", "Cancelar"},
    {"settings.title", "Settings", "Ajustes"},
    {"settings.search", "Search settings…", "Buscar en los ajustes…"},
    {"settings.appearance", "Appearance", "Apariencia"},
    {"settings.appearance.description", "Customize how Scrivelark looks.", ""},
    {"settings.editor", "Editor", "Editor"},
    {"settings.editor.description", "Configure the editor.", "Configura el editor."},
    {"settings.notes", "Notes", "Notas"},
    {"settings.notes.description", "Control how notes are ordered, searched, and removed.",
     "Controla cómo se ordenan, buscan y eliminan las notas."},
    {"settings.data", "Data", "Datos"},
    {"settings.data.description",
     "Your notes and backups remain under your control on this device.",
     "Tus notas y copias de seguridad permanecen bajo tu control en este dispositivo."},
    {"settings.language", "Language", "Idioma"},
    {"settings.language.description", "Choose the language used by menus, settings, and dialogs.",
     "Elige el idioma de los menús, los ajustes y los diálogos."},
    {"settings.keymap", "Keymap", "Atajos de teclado"},
    {"settings.keymap.description", "Remap keyboard shortcuts. Changes are stored locally.",
     "Reasigna los atajos de teclado. Los cambios se guardan localmente."},
    {"settings.about", "About", "Acerca de"},
    {"settings.about.description", "Application information.", "Información de la aplicación."},
    {"settings.not_saved",
     "Your settings could not be saved to {path}. They apply until Scrivelark closes.",
     "No se pudieron guardar tus ajustes en {path}. Se aplican hasta que se cierre Scrivelark."},
    {"about.version", "Version {version}", "Versión {version}"},
    {"about.development_build", "Development build", "Versión de desarrollo"},
    {"about.summary",
     "An offline-first Markdown notes application. Named Scrivelark because it made me chuckle "
     "more than it should..",
     "Una aplicación privada de notas Markdown que funciona sin conexión. Tus notas permanecen en "
     "este dispositivo salvo que decidas moverlas o exportarlas."},
    {"about.url", "Website: {website}", "Sitio web: {website}"},
    {"about.forum", "Forum: {forum}", "Foro: {forum}"},
    {"appearance.theme", "Theme", "Tema"},
    {"appearance.width", "Editor width", "Ancho del editor"},
    {"appearance.width.cozy", "Cozy", "Acogedor"},
    {"appearance.width.comfy", "Comfy", "Cómodo"},
    {"appearance.width.full", "Full", "Completo"},
    {"appearance.font", "Editor font", "Fuente del editor"},
    {"appearance.font_size", "Font size", "Tamaño de fuente"},
    {"appearance.local_themes", "Themes are bundled locally and never downloaded.",
     "Los temas vienen incluidos en la aplicación y nunca se descargan."},
    {"editor.auto_pair", "Auto-pair parentheses", "Cerrar paréntesis automáticamente"},
    {"editor.auto_pair.description", "Automatically closes parentheses.",
     "Cierra los paréntesis automáticamente."},
    {"editor.spellcheck", "Check spelling while typing", "Revisar la ortografía al escribir"},
    {"editor.spellcheck.language", "Spellcheck language", "Idioma de la corrección ortográfica"},
    {"editor.spellcheck.description",
     "Uses a bundled offline dictionary. Code, URLs, and tags are ignored.",
     "Usa un diccionario incluido que funciona sin conexión. Se ignoran el código, las URL y las "
     "etiquetas."},
    {"spellcheck.disabled", "Disabled", "Desactivado"},
    {"spellcheck.suggestion_heading", "Spelling: {word}", "Ortografía: {word}"},
    {"spellcheck.add_personal", "Add to personal dictionary", "Añadir al diccionario personal"},
    {"spellcheck.add_failed",
     "The word could not be added to your personal dictionary, so it will be marked again next "
     "time:\n{error}",
     "No se pudo añadir la palabra a tu diccionario personal, así que volverá a marcarse la "
     "próxima vez:\n{error}"},
    {"spellcheck.personal_failed",
     "Spell checking is off until your personal dictionary is fixed:\n{error}",
     "La corrección ortográfica está desactivada hasta que se arregle tu diccionario "
     "personal:\n{error}"},
    {"notes.sort", "Sort notes by", "Ordenar notas por"},
    {"notes.startup", "On startup", "Al iniciar"},
    {"notes.startup.last", "Last active note", "Última nota activa"},
    {"notes.startup.latest", "Latest modified note", "Última nota modificada"},
    {"notes.startup.new", "New note", "Nota nueva"},
    {"notes.sort.modified", "Last modified", "Última modificación"},
    {"notes.sort.newest", "Newest", "Más recientes"},
    {"notes.search_archived", "Search archived", "Buscar en archivadas"},
    {"notes.search_archived.description", "Include archived notes in search",
     "Incluir las notas archivadas en la búsqueda"},
    {"notes.confirm_delete", "Confirm deletion", "Confirmar eliminación"},
    {"notes.confirm_delete.description", "Ask before permanently deleting a note",
     "Preguntar antes de eliminar una nota definitivamente"},
    {"notes.pinned_precedence", "Pinned notes always appear before unpinned notes.",
     "Las notas fijadas siempre aparecen antes que las no fijadas."},
    {"data.database", "Notes database", "Base de datos de notas"},
    {"data.open_folder", "Open data folder", "Abrir carpeta de datos"},
    {"data.change_folder", "Change data folder…", "Cambiar carpeta de datos…"},
    {"data.reset_location", "Reset to default location", "Restablecer ubicación predeterminada"},
    {"data.backup_markdown", "Back up all as Markdown…", "Respaldar todo como Markdown…"},
    {"startup.failed_title", "Scrivelark could not start", "Scrivelark no pudo iniciarse"},
    {"startup.preparing_list", "Preparing the note list of a large library…",
     "Preparando la lista de notas de una biblioteca grande…"},
    {"startup.upgrading_search", "Preparing the search index… {percent}%",
     "Preparando el índice de búsqueda… {percent} %"},
    {"startup.database_missing_title", "Notes database not found",
     "No se encontró la base de datos de notas"},
    {"startup.database_missing_message",
     "The notes database chosen in Settings was not found:\n{missing}\n\nScrivelark opened "
     "this database instead:\n{opened}\n\nIf the file is on a drive that is not connected, "
     "close Scrivelark, connect the drive and start Scrivelark again. Notes written now are "
     "saved in the database that was opened.",
     "No se encontró la base de datos de notas elegida en los ajustes:\n{missing}\n\n"
     "Scrivelark abrió esta base de datos en su lugar:\n{opened}\n\nSi el archivo está en "
     "una unidad que no está conectada, cierra Scrivelark, conecta la unidad y vuelve a "
     "iniciar Scrivelark. Las notas que escribas ahora se guardan en la base de datos que se "
     "abrió."},
    {"startup.empty_database_title", "Notes database was empty",
     "La base de datos de notas estaba vacía"},
    {"startup.empty_database_message",
     "The notes database was an empty file, as an interrupted write to the disk can leave "
     "it:\n{path}\n\nScrivelark made a new, empty library in its place. The empty file was "
     "kept as:\n{kept}",
     "La base de datos de notas era un archivo vacío, como puede dejarlo una escritura en el "
     "disco interrumpida:\n{path}\n\nScrivelark creó una biblioteca nueva y vacía en su "
     "lugar. El archivo vacío se conservó como:\n{kept}"},
    {"startup.foreign_log_title", "Unrelated changes set aside", "Cambios ajenos apartados"},
    {"startup.foreign_log_message",
     "Beside the notes database lay a file of pending changes that belongs to another "
     "database:\n{path}\n\nApplying it would have damaged your notes, so Scrivelark did not "
     "apply it and kept it as:\n{kept}",
     "Junto a la base de datos de notas había un archivo de cambios pendientes que pertenece a "
     "otra base de datos:\n{path}\n\nAplicarlo habría dañado tus notas, así que Scrivelark no "
     "lo aplicó y lo conservó como:\n{kept}"},
    {"startup.already_running_title", "Scrivelark is already open", "Scrivelark ya está abierto"},
    {"startup.already_running_message",
     "Another Scrivelark window is using this notes database:\n{path}\n\nSwitch to that "
     "window, or close it before starting Scrivelark again.",
     "Otra ventana de Scrivelark está usando esta base de datos de notas:\n{path}\n\nCambia a "
     "esa ventana o ciérrala antes de volver a iniciar Scrivelark."},
    {"data.warning",
     "Close Scrivelark before allowing a cloud service to sync the database. Never open the same "
     "database on two devices at once. Removable and network drives may become unavailable while "
     "writing.",
     "Cierra Scrivelark antes de permitir que un servicio en la nube sincronice la base de datos. "
     "No abras nunca la misma base de datos en dos dispositivos a la vez. Las unidades extraíbles "
     "y de red pueden dejar de estar disponibles mientras se escribe."},
    {"datafolder.open_failed", "Could not open folder", "No se pudo abrir la carpeta"},
    {"datafolder.change_title", "Change data folder", "Cambiar carpeta de datos"},
    {"datafolder.change_confirm",
     "Scrivelark will copy and verify the current database, then use the new copy. The original "
     "will be retained for recovery.\n\nDo not choose a folder actively synced on another device, "
     "a read-only location, or removable storage that may disconnect while Scrivelark is "
     "open.\n\nContinue?",
     "Scrivelark copiará y verificará la base de datos actual y después usará la copia nueva. La "
     "original se conservará para poder recuperarla.\n\nNo elijas una carpeta que se sincronice "
     "activamente en otro dispositivo, una ubicación de solo lectura ni un almacenamiento "
     "extraíble que pueda desconectarse mientras Scrivelark está abierto.\n\n¿Continuar?"},
    {"datafolder.choose", "Choose New Data Folder", "Elegir nueva carpeta de datos"},
    {"datafolder.already_default", "Already using default location",
     "Ya se usa la ubicación predeterminada"},
    {"datafolder.reset_title", "Reset data location", "Restablecer ubicación de los datos"},
    {"datafolder.reset_confirm",
     "Scrivelark will copy and verify the current library in its default data folder. The custom "
     "database will remain where it is.\n\nIf the default folder already contains a database, it "
     "will be preserved under a timestamped recovery filename. Continue?",
     "Scrivelark copiará y verificará la biblioteca actual en su carpeta de datos predeterminada. "
     "La base de datos personalizada se quedará donde está.\n\nSi la carpeta predeterminada ya "
     "contiene una base de datos, se conservará con un nombre de recuperación con fecha y hora. "
     "¿Continuar?"},
    {"datafolder.unchanged", "Data folder unchanged", "La carpeta de datos no cambia"},
    {"datafolder.exists_title", "Database already exists", "La base de datos ya existe"},
    {"datafolder.exists_confirm",
     "This folder already contains scrivelark.db. It will be renamed to a timestamped recovery "
     "copy before the current library is placed here.\n\nMake sure no other Scrivelark instance is "
     "using it. Continue?",
     "Esta carpeta ya contiene scrivelark.db. Se renombrará como copia de recuperación con fecha y "
     "hora antes de colocar aquí la biblioteca actual.\n\nAsegúrate de que ninguna otra instancia "
     "de Scrivelark la esté usando. ¿Continuar?"},
    {"datafolder.move_failed", "Could not move data", "No se pudieron mover los datos"},
    {"datafolder.copying", "Copying and checking the library…",
     "Copiando y comprobando la biblioteca…"},
    {"datafolder.unsaved", "The open note could not be saved, so nothing was moved.",
     "No se pudo guardar la nota abierta, así que no se ha movido nada."},
    {"datafolder.changed_title", "Data folder changed", "Carpeta de datos cambiada"},
    {"datafolder.changed_message",
     "Scrivelark is now using:\n{path}\n\nThe original database remains at:\n{original}",
     "Scrivelark usa ahora:\n{path}\n\nLa base de datos original sigue en:\n{original}"},
    {"tags.search_tooltip", "Search for #{tag}", "Buscar #{tag}"},
    {"tags.more", "+{count}", "+{count}"},
    {"tags.more_tooltip.one", "{count} more tag", "{count} etiqueta más"},
    {"tags.more_tooltip.other", "{count} more tags", "{count} etiquetas más"},
    {"tags.fewer", "Show fewer", "Mostrar menos"},
    {"language.interface", "Interface language", "Idioma de la interfaz"},
    {"language.restart_hint", "Language changes take effect after restarting Scrivelark.",
     "Los cambios de idioma se aplican al reiniciar Scrivelark."},
    {"language.system", "System default", "Predeterminado del sistema"},
    {"language.english", "English", "Inglés"},
    {"language.spanish", "Español", "Español"},
    {"language.changed_title", "Interface language changed", "Idioma de la interfaz cambiado"},
    {"language.changed_message", "Restart Scrivelark to apply the new interface language.",
     "Reinicia Scrivelark para aplicar el nuevo idioma de la interfaz."},
    {"keymap.reset", "Reset to defaults", "Restablecer valores predeterminados"},
    {"keymap.enter_combo", "Enter new Combo...", "Introduce una nueva combinación..."},
    {"keymap.duplicate_title", "Duplicate shortcuts", "Atajos duplicados"},
    {"keymap.duplicate_message", "Each action needs a unique shortcut. Duplicates: {duplicates}",
     "Cada acción necesita un atajo único. Duplicados: {duplicates}"},
    {"action.new", "New note", "Nueva nota"},
    {"action.find", "Focus search", "Enfocar búsqueda"},
    {"action.save", "Save immediately", "Guardar ahora"},
    {"action.preview", "Toggle Markdown preview", "Alternar vista previa Markdown"},
    {"action.delete", "Delete note", "Eliminar nota"},
    {"action.pin", "Pin or unpin note", "Fijar o desfijar nota"},
    {"action.archive", "Archive or restore note", "Archivar o restaurar nota"},
    {"action.history", "Show note history", "Mostrar historial de la nota"},
    {"sidebar.new", "+ NEW", "+ NUEVA"},
    {"sidebar.notes", "NOTES", "NOTAS"},
    {"sidebar.pinned", "PINNED", "FIJADAS"},
    {"sidebar.archived", "ARCHIVED", "ARCHIVADAS"},
    {"sidebar.search", "Search notes…", "Buscar notas…"},
    {"note.pin", "PIN", "FIJAR"},
    {"note.unpin", "Unpin", "Desfijar"},
    {"note.pinned", "Pinned", "Fijada"},
    {"note.archive", "Archive", "Archivar"},
    {"note.restore", "RESTORE", "RESTAURAR"},
    {"note.history", "History", "Historial"},
    {"note.actions", "Note actions", "Acciones de la nota"},
    {"note.untitled", "Untitled", "Sin título"},
    {"note.add_tag", "Add tag…", "Añadir etiqueta…"},
    {"note.start_writing", "Start writing…", "Empieza a escribir…"},
    {"note.conflict_title", "{title} (conflict {time})", "{title} (conflicto {time})"},
    {"status.saved", "Saved", "Guardado"},
    {"notice.close", "Close this notice", "Cerrar este aviso"},
    {"status.saving", "Saving…", "Guardando…"},
    {"status.opening", "Opening…", "Abriendo…"},
    {"status.exported", "Exported", "Exportado"},
    {"status.metrics.one", "{words} word · {minutes} min · {state}",
     "{words} palabra · {minutes} min · {state}"},
    {"status.metrics.other", "{words} words · {minutes} min · {state}",
     "{words} palabras · {minutes} min · {state}"},
    {"status.link_not_found", "Note not found: {title}", "Nota no encontrada: {title}"},
    {"status.save_failed", "Not saved: {error}", "No guardado: {error}"},
    {"status.read_only", "Read-only", "Solo lectura"},
    {"failure.reason.read_only", "the library is read-only", "la biblioteca es de solo lectura"},
    {"failure.reason.disk_full", "the disk is full", "el disco está lleno"},
    {"failure.reason.busy", "another program is using the library",
     "otro programa está usando la biblioteca"},
    {"failure.reason.not_written", "the library file could not be written",
     "no se pudo escribir en el archivo de la biblioteca"},
    {"failure.reason.unexpected", "an unexpected failure", "un fallo inesperado"},
    {"backlinks.heading", "BACKLINKS  {count}", "ENLACES ENTRANTES  {count}"},
    {"backlinks.show", "Show backlinks", "Mostrar enlaces entrantes"},
    {"backlinks.hide", "Hide backlinks", "Ocultar enlaces entrantes"},
    {"date.today", "TODAY", "HOY"},
    {"date.yesterday", "YESTERDAY", "AYER"},
    {"menu.file", "File", "Archivo"},
    {"menu.export_current", "Export Current Note…", "Exportar nota actual…"},
    {"menu.backup_all", "Back Up All Notes as Markdown…",
     "Respaldar todas las notas como Markdown…"},
    {"dialog.export_note", "Export Note as Markdown", "Exportar nota como Markdown"},
    {"dialog.choose_backup", "Choose Backup Location", "Elegir ubicación de la copia de seguridad"},
    {"dialog.backup_complete", "Backup complete", "Copia de seguridad completada"},
    {"dialog.backup_result.one", "Exported {count} note to:\n{folder}",
     "Se exportó {count} nota a:\n{folder}"},
    {"dialog.backup_result.other", "Exported {count} notes to:\n{folder}",
     "Se exportaron {count} notas a:\n{folder}"},
    {"dialog.replace_file", "{path} already exists.\nDo you want to replace it?",
     "{path} ya existe.\n¿Quiere reemplazarlo?"},
    {"dialog.export_failed", "The note could not be exported to {path}:\n{error}",
     "No se pudo exportar la nota a {path}:\n{error}"},
    {"dialog.backup_failed", "The backup could not be completed:\n{error}",
     "No se pudo completar la copia de seguridad:\n{error}"},
    {"dialog.backup_partial", "The notes written before the failure are in:\n{folder}",
     "Las notas escritas antes del fallo están en:\n{folder}"},
    {"dialog.backup_unsaved",
     "The open note could not be saved, so its latest changes will not be in the backup.\n\n"
     "Back up the notes as they are stored?",
     "No se pudo guardar la nota abierta, así que sus últimos cambios no estarán en la copia de "
     "seguridad.\n\n¿Hacer una copia de seguridad de las notas tal como están guardadas?"},
    {"dialog.read_only_library",
     "This library is read-only:\n{path}\n\nNotes can be read, but no change will be saved.",
     "Esta biblioteca es de solo lectura:\n{path}\n\nLas notas se pueden leer, pero no se "
     "guardará ningún cambio."},
    {"dialog.discard_unsaved",
     "The note could not be saved:\n{error}\n\nClose anyway and lose the unsaved changes?",
     "No se pudo guardar la nota:\n{error}\n\n¿Cerrar de todos modos y perder los cambios sin "
     "guardar?"},
    {"dialog.delete_note", "Delete this note? \n\nThis action cannot be undone!",
     "¿Eliminar esta nota?\n\n¡Esta acción no se puede deshacer!"},
    {"dialog.newer_version_library",
     "This library was made by a newer version of Scrivelark:\n{path}\n\nNotes can be read, "
     "but no change will be saved, so that the newer version finds its library as it left it.",
     "Esta biblioteca la creó una versión más reciente de Scrivelark:\n{path}\n\nLas notas se "
     "pueden leer, pero no se guardará ningún cambio, para que la versión más reciente encuentre "
     "su biblioteca tal como la dejó."},
    {"notice.library_replaced",
     "Another program moved, deleted or replaced the library file {path}. Scrivelark saved the "
     "library as it last saw it, with your changes since, to {copy}, and saves your changes "
     "there from now on. The next start opens the library file, not the copy.",
     "Otro programa movió, eliminó o reemplazó el archivo de la biblioteca {path}. Scrivelark "
     "guardó la biblioteca tal como la vio por última vez, con tus cambios posteriores, en "
     "{copy}, y a partir de ahora guarda allí tus cambios. El próximo inicio abre el archivo de "
     "la biblioteca, no la copia."},
    {"notice.recovery_copy_not_opened",
     "Another program moved, deleted or replaced the library file {path}. Scrivelark saved the "
     "library as it last saw it to {copy}, but could not open that copy ({error}): your later "
     "changes are not saved.",
     "Otro programa movió, eliminó o reemplazó el archivo de la biblioteca {path}. Scrivelark "
     "guardó la biblioteca tal como la vio por última vez en {copy}, pero no pudo abrir esa "
     "copia ({error}): tus cambios posteriores no se guardan."},
    {"notice.recovery_copy_damaged",
     "The copy did not pass its integrity check ({problem}): some notes may be missing from it.",
     "La copia no superó la comprobación de integridad ({problem}): puede que le falten algunas "
     "notas."},
    {"notice.recovery_copy_failed",
     "Another program moved, deleted or replaced the library file {path}, and no copy of the "
     "library could be saved ({error}). Your changes stay in the window, unsaved; every save "
     "tries the copy again.",
     "Otro programa movió, eliminó o reemplazó el archivo de la biblioteca {path}, y no se pudo "
     "guardar ninguna copia de la biblioteca ({error}). Tus cambios siguen en la ventana, sin "
     "guardar; cada guardado vuelve a intentar la copia."},
    {"notice.show_copy", "Show the copy", "Mostrar la copia"},
    {"notice.conflict_kept",
     "Another program changed “{title}” while you were editing it. Its version stays in the "
     "note; your text was saved as “{copy}”.",
     "Otro programa cambió «{title}» mientras la editabas. Su versión queda en la nota; tu "
     "texto se guardó como «{copy}»."},
    {"notice.deleted_kept",
     "Another program deleted the note while you were editing it. Your text was saved as "
     "“{copy}”, open now.",
     "Otro programa eliminó la nota mientras la editabas. Tu texto se guardó como «{copy}», "
     "abierta ahora."},
    {"notice.conflicts_kept.one", "{count} version of your text was kept as a copy: “{copy}”.",
     "Se guardó {count} versión de tu texto como copia: «{copy}»."},
    {"notice.conflicts_kept.other",
     "{count} versions of your text were kept as copies; newest: “{copy}”.",
     "Se guardaron {count} versiones de tu texto como copias; la más reciente: «{copy}»."},
    {"notice.open_copy", "Open copy", "Abrir copia"},
    {"dialog.delete_named_note", "Delete “{title}”?\n\nThis action cannot be undone!",
     "¿Eliminar «{title}»?\n\n¡Esta acción no se puede deshacer!"},
    {"history.title", "History — {title}", "Historial — {title}"},
    {"history.preview", "Preview", "Vista previa"},
    {"history.changes", "Changes", "Cambios"},
    {"history.source", "Source", "Código fuente"},
    {"history.restore", "Restore this revision", "Restaurar esta revisión"},
    {"history.restore_confirm",
     "Restore this revision? Your current version will be kept in history.",
     "¿Restaurar esta revisión? Tu versión actual se conservará en el historial."},
    {"history.empty",
     "No earlier revisions yet. Scrivelark creates one before the first edit and periodically "
     "while you write.",
     "Aún no hay revisiones anteriores. Scrivelark crea una antes de la primera edición y "
     "periódicamente mientras escribes."},
    {"history.selected_revision", "selected revision", "revisión seleccionada"},
    {"history.current_note", "current note", "nota actual"},
    {"history.no_changes", "No differences from the current note.",
     "No hay diferencias con la nota actual."},
    {"history.reason.first_edit", "Before first edit", "Antes de la primera edición"},
    {"history.reason.autosave", "Automatic checkpoint", "Punto de control automático"},
    {"history.reason.before_restore", "Before restore", "Antes de restaurar"},
    {"history.reason.manual", "Manual checkpoint", "Punto de control manual"},
    {"failure.unexpected", "Unexpected failure", "Fallo inesperado"},
};
} // namespace

// Exposes the table as a read-only view that records only the array's address and its element
// count, which is deduced from the array. Adding or removing an entry therefore changes
// STRINGS.size() with no other edit. Both the view and the array have static storage, so the view
// stays valid for the whole run and never owns or copies the entries.
const std::span<const UiString> STRINGS{STRING_TABLE};

} // namespace i18n
