#pragma once

#include <QString>

namespace lorvane {

class AssociationNotifier;
class DestinationPicker;
class ImageLoader;
class Launcher;
class PrintDialogs;
class Prompts;
class Registry;
class ShellFileOperation;
class SpecialFolders;
class Wallpaper;

// The services the windows work through, chosen once: the desktop's own in the program
// (app/DesktopServices, built in main), scripted fakes in tests. Windows take the bundle by
// constructor and keep it; every service outlives the windows given it.
struct Services {
    Registry& registry;              // settings and associations
    Prompts& prompts;                // message boxes, input box, file dialogs
    SpecialFolders& specialFolders;  // the Desktop
    ShellFileOperation& shell;       // copy, move, rename, delete (to the trash or for good)
    DestinationPicker& picker;       // the destination folder of Copy To and Move To
    Wallpaper& wallpaper;            // the desktop's wallpaper
    Launcher& launcher;              // opens the help, starts the update and system programs
    PrintDialogs& printDialogs;      // the print and page-setup dialogs
    AssociationNotifier& notifier;   // tells the desktop the file associations changed
    QString programFolder;           // the files beside the program: skin, help, update, icons
    ImageLoader& loader;             // decodes the images every window shows, one pool for all
};

}  // namespace lorvane
