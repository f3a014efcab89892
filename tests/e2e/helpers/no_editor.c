/* Stands in for the line editor's library: it bears the editor's name and none of its
   functions, so the shell finds it and cannot use it. */
int vorn_not_an_editor;
