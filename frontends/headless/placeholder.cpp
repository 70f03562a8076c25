// Placeholder: replaced by the offscreen front end.
