// Placeholder: replaced by the GL call recorder and the offscreen fixture.
