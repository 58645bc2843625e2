placeholder: autoexec.bat
