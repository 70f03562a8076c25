// Placeholder: replaced by the window front end.
